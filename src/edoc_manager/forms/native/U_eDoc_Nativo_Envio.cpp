// The in-process form's own NF-e sends beside the lot (which is the core's): the single re-send
// of a note issued in EPEC, and the reading of the authority's protocol into a note's reply
// with the contingency rules.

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

// Calls entering at depth 0, 1 and 2 go ahead; one entering at depth 3 is refused.
constexpr int kMaximoReenviosEpec = 3;

// Raises the counter for as long as the object lives. The destructor lowers it on each way out,
// early returns and exceptions included, so a failed send does not use up the limit.
class Profundidade {
public:
    explicit Profundidade(int& n) : n_(n) { ++n_; }
    ~Profundidade() { --n_; }

private:
    int& n_;
};

}  // namespace

// Gives the lines of the recipient's XML that is on disk for this key, or an empty list when the
// key is blank or the file cannot be read. Blank lines are dropped.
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

// Blocks the calling thread. Zero and negative values return at once; cast to unsigned, a negative
// one would become a huge wait.
void TF_eDoc_Nativo::pausaEnvioNFe(int ms)
{
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

// Builds, signs and sends one note, then applies each protocol that comes back. The caller's
// retorno is filled only when a protocol with a key was processed; at the re-send limit or on a
// refused send it stays as it was passed in.
void TF_eDoc_Nativo::enviarNFeUnica(const QString& id, TRetornoManager& retorno)
{
    // The counter measures sends nested inside one another, not sends in total: it falls back as
    // each call returns.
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
    // Works on a copy, and a note built without text counts as an empty list, so the pointer is
    // not followed when null.
    QStringList texto = nota.NFe ? *nota.NFe : QStringList();
    texto << QStringLiteral("ignorarmodo=true");

    exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"), ui::clBlack);
    const QString xml = spdNFe().ConverterLoteParaXml(texto.join(QLatin1Char('\n')));
    const QString resposta = spdNFe().EnviarNF(QStringLiteral("1"), spdNFe().AssinarNota(xml));
    validaException(resposta);
    const TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
    exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
    // 104: answered at once, the protocol in the reply itself.
    const bool sincrono = envio.situacao == QLatin1String("104");
    // Neither 103 nor 104 means there is no receipt or protocol to read. The reply's own code and
    // text are shown for the note, with situation P, and the send ends here.
    if (!sincrono && envio.situacao != QLatin1String("103")) {
        TRetornoManager r = envio;
        r.id_documento = nota.id_nota;
        r.codigoRetorno = envio.situacao;
        r.descricaoRetorno = envio.descricaoSituacao;
        r.situacao = QStringLiteral("P");
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        return;
    }
    // Stored before the authority is asked for the result, so the receipt is kept even if that
    // query fails.
    if (!envio.recibo.isEmpty()) gravarReciboNFe(nota.id_nota, envio.recibo);

    // With 104 the reply already in hand is read again as a receipt result; with 103 a second call
    // fetches it by the receipt number.
    const TRetornoRecibo recibo =
        edoc_control::LeRetornoRecibo(sincrono ? resposta : spdNFe().ConsultarRecibo(envio.recibo), 1);
    for (const TRetornoManager& p : recibo.protNFe) {
        if (p.chaveAcesso.isEmpty()) continue;
        TRetornoManager protocolo = p;
        const QStringList arquivo = xmlDestinatario(spdNFe(), p.chaveAcesso);
        // The XML found on disk is saved to the note and also attached to the protocol copy, from
        // which converterRetornoNFe fills xmlDestinatario. Without a file the protocol goes on as
        // it came.
        if (!arquivo.isEmpty()) {
            protocolo.XML = std::make_shared<QStringList>(arquivo);
            gravarXmlNFe(nota.id_nota, arquivo);
        }
        TRetornoManager r;
        interpretarRetornoNFe(nota.id_nota, protocolo, r, obterFormaEmissao().descricao);
        aplicarSituacaoNFe(r, true);
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        // Each pass overwrites it, so with several protocols the caller gets the last one that had
        // a key.
        retorno = r;
    }
}

// Fills a note's reply from the protocol and the parts of its access key. Any failure is rethrown
// as a DataError under a common heading, so the caller must not apply a reply when this throws.
void TF_eDoc_Nativo::converterRetornoNFe(const TRetornoManager& protocolo, TRetornoManager& retorno, int id)
{
    try {
        const QString chave = protocolo.chaveAcesso;
        retorno.id_documento = id;
        retorno.chaveAcesso = chave;
        // The key is read by zero-based position: 20-21 model, 22-24 series, 25-33 number, 34
        // emission form, last character check digit. A key with "55" at 20, "001" at 22,
        // "000000123" at 25 and "4" at 34 gives model 55, series 001, number 000000123 and form 4.
        retorno.digitoChaveAcesso = chave.right(1);
        retorno.numero_documento = chave.mid(25, 9);
        retorno.serie_documento = chave.mid(22, 3);
        retorno.formaEmissao = chave.mid(34, 1);
        retorno.modeloDocumento = chave.mid(20, 2);
        // Holds for model 55 alone, when the text has EPEC as a separate word in capitals or the
        // key's emission form is 4.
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
        // Situation A needs both number and date, G just the number. When both are missing the
        // message names the number.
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

// Recognises the text of a contingency issue, converts the protocol, then corrects the result.
// Those replies are not an authorisation, so the note is left in P with a contingency description.
void TF_eDoc_Nativo::interpretarRetornoNFe(int id, const TRetornoManager& protocolo, TRetornoManager& retorno,
                                           const QString& descricaoModo)
{
    try {
        const QString motivo = protocolo.descricaoSituacao.toUpper();
        const auto tem = [&](const char* t) { return motivo.contains(QLatin1String(t)); };
        // Stays empty unless the reply's text fits the selected mode, and an empty flag leaves the
        // converted reply as it is. In EPEC mode a text such as "124 - EPEC enviado" is put in
        // capitals, contains EPEC, 124 and ENVIAD, and so sets the flag.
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
        // Must come after converterRetornoNFe, which writes these same fields and would undo the
        // override.
        if (!flag.isEmpty()) {
            // The two offline modes get code 999, DPEC and EPEC get 124.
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
