// "Envia" for the NF-e family: the ticked notes as one batch through the NF-e component
// (converted, signed, sent), the receipt polled, and each note's protocol interpreted with
// the contingency rules and applied to its situation; the single re-send of a note issued in
// EPEC.
//
// A note never stays in processing without a receipt to resolve it by: a send that fails
// before the authority gives one (building, converting, signing, the exchange itself, a batch
// not accepted) puts its notes back in typing; once the authority has given a receipt, it is
// stored before anything else can fail.

#include "U_eDoc_Nativo.h"
#include "platform/files/PastaTrabalho.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;
using edoc_control::TRetornoRecibo;

constexpr int kMaximoReenviosEpec = 3;

class Profundidade {
public:
    explicit Profundidade(int& n) : n_(n) { ++n_; }
    ~Profundidade() { --n_; }

private:
    int& n_;
};

}  // namespace

QStringList TF_eDoc_Nativo::xmlDestinatario(const fiscal::TspdNFe& nfe, const QString& chave)
{
    if (chave.trimmed().isEmpty()) return {};
    // Only a file the module wrote: a regular file of this user, not a link planted there.
    const auto xml = platform::files::LeArquivo(
        QDir(nfe.DiretorioXmlDestinatario()).filePath(chave.trimmed() + QStringLiteral("-nfe.xml")));
    if (!xml) return {};
    static const QRegularExpression quebra(QStringLiteral("\r?\n"));
    return QString::fromUtf8(*xml).split(quebra, Qt::SkipEmptyParts);
}

void TF_eDoc_Nativo::pausaEnvioNFe(int ms)
{
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void TF_eDoc_Nativo::devolverLoteParaDigitacao(const std::vector<std::pair<double, bool>>& notas)
{
    for (const auto& [id, formaAlterada] : notas) {
        setarNFeEmDigitacao(id);
        if (formaAlterada) setarFormaEmissaoNota(int(id), 1, obterMotivoContingencia());
    }
}

void TF_eDoc_Nativo::enviarLoteNFe(data::Query& query, TRetornoManager& retorno)
{
    if (PageControl1->ActivePage() == TabSheetOrdemCompra) {
        int devolucoes = 0, entradas = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            const int tipo = query.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsInteger();
            if (tipo == 1) ++devolucoes;
            else if (tipo == 0) ++entradas;
        }
        if (devolucoes >= 1 && entradas >= 1)
            throw data::DataError(
                QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"));
    }

    // In EPEC mode the authority gets each note's EPEC event, not the batch.
    if (spdNFe().ModoOperacao() == fiscal::TModoOperacao::moEPEC && obterFormaEmissao().codigo == 4)
        return enviarEpecNFe(query, retorno);

    // The notes set to processing so far, and whether this send gave them their emission form.
    std::vector<std::pair<double, bool>> emProcessamento;
    QStringList lote;
    int quantidade = 0;
    exibirLog(QStringLiteral("Montando lote de envio NFe..."), ui::clBlack);
    try {
        for (query.First(); !query.Eof(); query.Next()) {
            edoc_control::TNFe nota;
            nota.id_nota = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger();
            const bool formaNormal = query.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 1;
            if (formaNormal) aplicarFormaEmissaoNota(nota);
            setarNFeEmProcessamento(nota.id_nota);
            emProcessamento.emplace_back(nota.id_nota, formaNormal);
            validarRegraTransportadora(nota.id_nota);
            atualizarNumeracaoNFe(query);
            montarTx2NFe(nota);
            const QString numero = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
            // A note the layout would refuse goes back to typing with its reason; the rest of
            // the batch goes on (the authority would refuse the whole batch for it).
            try {
                spdNFe().ConverterLoteParaXml(nota.NFe ? nota.NFe->join(QLatin1Char('\n')) : QString());
            } catch (const fiscal::EFiscal& e) {
                devolverLoteParaDigitacao({emProcessamento.back()});
                emProcessamento.pop_back();
                exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(" não enviada: ") + e.message(), ui::clRed);
                continue;
            }
            if (nota.NFe) lote << *nota.NFe;
            exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(" adicionado ao lote."), ui::clBlack);
            ++quantidade;
        }
    } catch (...) {
        // Nothing was sent: the notes are typed again, as they were.
        devolverLoteParaDigitacao(emProcessamento);
        throw;
    }

    if (quantidade == 0) return;
    exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
    QString resposta;
    const QString aguardeResolve =
        QStringLiteral("As notas ficam em processamento: utilize o botão \"Resolve\" para consultá-las na SEFAZ (não as "
                       "envie de novo).");
    try {
        const QString xml = spdNFe().ConverterLoteParaXml(lote.join(QLatin1Char('\n')));
        const QString assinado = spdNFe().AssinarNota(xml);
        resposta = spdNFe().EnviarNF(QStringLiteral("1"), assinado, false);
    } catch (const platform::net::NetError& e) {
        // No connection, or a handshake refused: the authority never had the batch.
        if (e.kind() == platform::net::NetError::Kind::Connect || e.kind() == platform::net::NetError::Kind::Tls) {
            devolverLoteParaDigitacao(emProcessamento);
            throw;
        }
        // The batch may have reached the authority and only its answer been lost: sending
        // again would send it twice. The notes wait in processing for "Resolve".
        throw data::DataError(QStringLiteral("A resposta da SEFAZ ao lote não chegou (") + QString::fromUtf8(e.what()) +
                              QStringLiteral("). ") + aguardeResolve);
    } catch (...) {
        // Refused before or by the authority, no receipt: typed again.
        devolverLoteParaDigitacao(emProcessamento);
        throw;
    }
    const TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
    validaException(resposta);
    exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
    // 104: the batch of one note answered at once, its protocol in the reply.
    const bool sincrono = envio.situacao == QLatin1String("104");
    if (!sincrono && (envio.situacao != QLatin1String("103") || envio.recibo.trimmed().isEmpty())) {
        devolverLoteParaDigitacao(emProcessamento);
        throw data::DataError(QStringLiteral("Lote não recebido pela SEFAZ: ") + envio.situacao + QStringLiteral(" - ") +
                              envio.descricaoSituacao);
    }
    QString falhaXml = spdNFe().UltimoErroXml();
    if (!sincrono) {
        try {
            for (const auto& nota : emProcessamento) gravarReciboNFe(int(nota.first), envio.recibo);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            throw data::DataError(QStringLiteral("O recibo %1 do lote não pôde ser gravado: ").arg(envio.recibo) +
                                  QString::fromUtf8(e.what()) + QStringLiteral("\r") + aguardeResolve);
        }
    }

    TRetornoRecibo recibo;
    QString falhaConsulta;
    const auto consulta = [&] {
        try {
            recibo = edoc_control::LeRetornoRecibo(spdNFe().ConsultarRecibo(envio.recibo), quantidade);
            falhaConsulta.clear();
            if (!spdNFe().UltimoErroXml().isEmpty()) falhaXml = spdNFe().UltimoErroXml();
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // A failed query leaves the receipt stored for a later one; the last failure is told.
            falhaConsulta = QString::fromUtf8(e.what());
        }
    };
    if (sincrono) {
        recibo = edoc_control::LeRetornoRecibo(resposta, quantidade);
    } else {
        pausaEnvioNFe(FPausaInicialEnvioMs);
        consulta();
        for (int i = 0; recibo.cStat != QLatin1String("104") && i < FNumeroTentativas; ++i) {
            pausaEnvioNFe(FIntervaloConsultaSefaz);
            consulta();
        }
    }
    if (!falhaXml.isEmpty()) exibirLog(falhaXml, ui::clRed);

    for (query.First(); !query.Eof(); query.Next()) {
        const QStringList xml = xmlDestinatario(spdNFe(), query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString());
        if (!xml.isEmpty()) gravarXmlNFe(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger(), xml);
    }

    if (recibo.cStat != QLatin1String("104")) {
        exibirLog(recibo.xMotivo, ui::clBlack);
        if (!falhaConsulta.isEmpty()) {
            exibirLog(QStringLiteral("Consulta do recibo %1: ").arg(envio.recibo) + falhaConsulta, ui::clRed);
            exibirLog(aguardeResolve, ui::clRed);
        }
        return;
    }
    for (const TRetornoManager& protocolo : recibo.protNFe) {
        bool achou = false;
        for (query.First(); !query.Eof() && !achou; ) {
            achou = !protocolo.chaveAcesso.isEmpty() &&
                    query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed() == protocolo.chaveAcesso;
            if (!achou) query.Next();
        }
        if (!achou) continue;
        // A protocol that cannot be applied leaves its note in processing; the others go on.
        try {
            const double id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
            const QString chave = protocolo.chaveAcesso;
            // A duplicity: the note's state is the authority's, asked by its key.
            if (resolverDuplicidadeNFe(id, chave, protocolo)) continue;
            const int codigo = protocolo.situacao.trimmed().toInt();
            const QString letra = edoc_control::RetornaSituacaoCStat(codigo);
            // Authorised or denied without its nfeProc written: Resolve finishes it with its XML.
            if (!falhaXml.isEmpty() && (letra == QLatin1String("A") || letra == QLatin1String("G")) &&
                xmlDestinatario(spdNFe(), chave).isEmpty()) {
                exibirLog(QStringLiteral("NFe ") + query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString() +
                              QStringLiteral(": ") + aguardeResolve,
                          ui::clRed);
                continue;
            }
            const QString modo = obterFormaEmissao().descricao;
            TRetornoManager r;
            interpretarRetornoNFe(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger(), protocolo, r, modo);
            aplicarSituacaoNFe(r, true);
            exibirRetornoDocumento(r, QStringLiteral("NFe"));
            retorno = r;
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(QStringLiteral(" "), ui::clRed);
            exibirLog(QStringLiteral("NFe ") + query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString() +
                          QStringLiteral(": ") + QString::fromUtf8(e.what()),
                      ui::clRed);
        }
    }
    // Every note now authorised goes to its recipient by e-mail.
    gerenciaReenvioemails(query, true);
}

void TF_eDoc_Nativo::enviarNFeUnica(const QString& id, TRetornoManager& retorno)
{
    if (reenviosEpec_ >= kMaximoReenviosEpec) {
        exibirLog(QStringLiteral("NFe %1: limite de %2 reenvios em contingência EPEC atingido; utilize o botão Resolve.")
                      .arg(id)
                      .arg(kMaximoReenviosEpec),
                  ui::clRed);
        return;
    }
    Profundidade profundidade(reenviosEpec_);
    exibirLog(QStringLiteral("Envio NFe..."), ui::clBlack);
    edoc_control::TNFe nota;
    nota.id_nota = id.toInt();
    setarNFeEmProcessamento(nota.id_nota);
    montarTx2NFe(nota);
    QStringList texto = nota.NFe ? *nota.NFe : QStringList();
    texto << QStringLiteral("ignorarmodo=true");

    exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), ui::clBlack);
    const QString xml = spdNFe().ConverterLoteParaXml(texto.join(QLatin1Char('\n')));
    const QString resposta = spdNFe().EnviarNF(QStringLiteral("1"), spdNFe().AssinarNota(xml), false);
    validaException(resposta);
    const TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
    exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
    // 104: answered at once, the protocol in the reply itself.
    const bool sincrono = envio.situacao == QLatin1String("104");
    if (!sincrono && envio.situacao != QLatin1String("103")) {
        TRetornoManager r = envio;
        r.id_documento = nota.id_nota;
        r.codigoRetorno = envio.situacao;
        r.descricaoRetorno = envio.descricaoSituacao;
        r.situacao = QStringLiteral("P");
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        return;
    }
    if (!envio.recibo.isEmpty()) gravarReciboNFe(nota.id_nota, envio.recibo);

    const TRetornoRecibo recibo =
        edoc_control::LeRetornoRecibo(sincrono ? resposta : spdNFe().ConsultarRecibo(envio.recibo), 1);
    for (const TRetornoManager& p : recibo.protNFe) {
        if (p.chaveAcesso.isEmpty()) continue;
        TRetornoManager protocolo = p;
        const QStringList arquivo = xmlDestinatario(spdNFe(), p.chaveAcesso);
        if (!arquivo.isEmpty()) {
            protocolo.XML = std::make_shared<QStringList>(arquivo);
            gravarXmlNFe(nota.id_nota, arquivo);
        }
        TRetornoManager r;
        interpretarRetornoNFe(nota.id_nota, protocolo, r, obterFormaEmissao().descricao);
        aplicarSituacaoNFe(r, true);
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        retorno = r;
    }
}

void TF_eDoc_Nativo::converterRetornoNFe(const TRetornoManager& protocolo, TRetornoManager& retorno, int id)
{
    try {
        const QString chave = protocolo.chaveAcesso;
        retorno.id_documento = id;
        retorno.chaveAcesso = chave;
        retorno.digitoChaveAcesso = chave.right(1);
        retorno.numero_documento = chave.mid(25, 9);
        retorno.serie_documento = chave.mid(22, 3);
        retorno.formaEmissao = chave.mid(34, 1);
        retorno.modeloDocumento = chave.mid(20, 2);
        retorno.EPEC = retorno.modeloDocumento == QLatin1String("55") &&
                       (protocolo.descricaoSituacao.contains(QLatin1String(" EPEC ")) ||
                        retorno.formaEmissao == QLatin1String("4"));
        retorno.codigoRetorno = protocolo.situacao;
        retorno.descricaoRetorno = protocolo.descricaoSituacao;
        retorno.protocolo = protocolo.protocolo;
        retorno.dataAutorizacao = protocolo.dataAutorizacao;
        retorno.dataCancelamento = protocolo.dataCancelamento;
        retorno.protocoloCancelamento = protocolo.protocoloCancelamento;
        retorno.dataEncerramento = protocolo.dataEncerramento;
        retorno.protocoloEncerramento = protocolo.protocoloEncerramento;
        retorno.xmlDestinatario = protocolo.XML ? protocolo.XML->join(QStringLiteral("\r\n")) : QString();
        retorno.situacao = edoc_control::RetornaSituacaoCStat(protocolo.situacao.trimmed().toInt());
        // An authorisation or a denial is its protocol: without its number (and, authorised,
        // its date) the reply is no answer to apply.
        static const QRegularExpression formaData(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}$"));
        const bool semNumero = protocolo.protocolo.trimmed().isEmpty();
        const bool semData = !formaData.match(protocolo.dataAutorizacao.trimmed()).hasMatch();
        if ((retorno.situacao == QLatin1String("A") && (semNumero || semData)) ||
            (retorno.situacao == QLatin1String("G") && semNumero))
            throw data::DataError(QStringLiteral("Resposta da SEFAZ recusada: o protocolo %1 da chave %2 não traz %3. "
                                                 "Nada foi aplicado à nota.")
                                      .arg(protocolo.situacao, chave,
                                           semNumero ? QStringLiteral("o número (nProt)")
                                                     : QStringLiteral("a data de recebimento (dhRecbto)")));
        if (!retorno.situacao.isEmpty()) retorno.descricaoSituacao = obterDescricaoSituacao(retorno.situacao);
    } catch (const std::exception& e) {
        throw data::DataError(
            QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com este documento! Verifique! \r") +
            QString::fromUtf8(e.what()));
    }
}

void TF_eDoc_Nativo::interpretarRetornoNFe(int id, const TRetornoManager& protocolo, TRetornoManager& retorno,
                                           const QString& descricaoModo)
{
    try {
        const QString motivo = protocolo.descricaoSituacao.toUpper();
        const auto tem = [&](const char* t) { return motivo.contains(QLatin1String(t)); };
        QString flag;
        if (descricaoModo == QLatin1String("FS-DA")) {
            if (tem("REGISTRADA") && tem("999")) flag = descricaoModo;
        } else if (descricaoModo == QLatin1String("CONTINGENCIA")) {
            if (tem("REGISTRADA")) flag = descricaoModo;
        } else if (descricaoModo == QLatin1String("DPEC")) {
            if (tem("DPEC") && tem("124") && tem("RECEBIDO")) flag = descricaoModo;
        } else if (descricaoModo == QLatin1String("EPEC")) {
            if (tem("EPEC") && tem("124") && (tem("RECEBIDO") || tem("ENVIAD"))) flag = descricaoModo;
        }
        converterRetornoNFe(protocolo, retorno, id);
        if (retorno.EPEC && retorno.codigoRetorno == QLatin1String("468"))
            retorno.descricaoRetorno += QStringLiteral("\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
                                                       "Nacional e Realize a Trasmissão da NFe Novamente.");
        if (!flag.isEmpty()) {
            const bool fsda = flag == QLatin1String("FS-DA") || flag == QLatin1String("CONTINGENCIA");
            retorno.codigoRetorno = fsda ? QStringLiteral("999") : QStringLiteral("124");
            retorno.situacao = QStringLiteral("P");
            retorno.descricaoSituacao = QStringLiteral("Processamento");
            retorno.descricaoRetorno = flag == QLatin1String("CONTINGENCIA")
                                           ? QStringLiteral("MDFe emitido em Contingência")
                                           : QStringLiteral("NFe emitida em Contingência ") + descricaoModo;
            retorno.descricaoFormaEmissao = descricaoModo;
        }
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com esta NFe! Verifique! \r") +
                              QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_manager
