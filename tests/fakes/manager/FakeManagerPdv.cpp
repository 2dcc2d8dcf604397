// The point-of-sale coupon paths of the stand-in document server: the batch of a coupon
// registered under its key, the resolve of one still waiting and its discard (the cancellation
// is FakeManagerCancelamento.cpp).

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QRegularExpression>

namespace fakes::manager {

// The three values keep this order because enlatadaPdv reads them by index. They stay in force for
// every later coupon until the next call replaces them.
void FakeManagerServer::resultadoEnvioCupom(const QString& situacao, const QString& cstat, const QString& motivo)
{
    std::lock_guard<std::mutex> l(m_);
    resultadoCupom_ = {situacao, cstat, motivo};
}

// Answers nothing for a request that is not its own, so enlatada goes on to the next handler. It
// locks m_ itself, so the caller must not hold it.
std::optional<Resposta> FakeManagerServer::enlatadaPdv(const Requisicao& r) const
{
    const QString d = delimitador_;
    auto resposta = [](const QString& t) { return Resposta{200, t.toUtf8()}; };
    const bool envia = r.caminho.endsWith("/nfce/envia") || r.caminho.endsWith("/nfe/envia");
    // The document-server form's NF-e lots open with their number; those are the lot paths' own.
    const bool loteNFe = r.caminho.endsWith("/nfe/envia") && r.campo(QStringLiteral("arquivo")).startsWith(QLatin1String("NumLote="));
    // An empty arquivo passes through here, which lets the SAT text, sent as a whole body without
    // that field, travel on to enlatadaSat.
    if (envia && !loteNFe && !r.campo(QStringLiteral("arquivo")).isEmpty()) {
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n"));
        QString chave, numero, serie;
        for (const QString& linha : r.campo(QStringLiteral("arquivo")).split(quebra)) {
            // Leading capitals are dropped, so "ID_A03=NFE" followed by 44 digits leaves the bare
            // 44-digit key.
            if (linha.startsWith(QLatin1String("ID_A03="))) chave = linha.mid(7).remove(QRegularExpression(QStringLiteral("^[A-Z]+")));
            else if (linha.startsWith(QLatin1String("NNF_B08="))) numero = linha.mid(8);
            else if (linha.startsWith(QLatin1String("SERIE_B07="))) serie = linha.mid(10);
        }
        // Only the length is tested, and a missing ID_A03 line leaves the key empty. The refusal
        // comes before the lock and the counter, so it uses up no handle.
        if (chave.size() != 44)
            return resposta(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManTx2Exception") + d
                            + QStringLiteral("Lote sem chave de acesso valida."));
        std::lock_guard<std::mutex> l(m_);
        const int handle = proximoHandle_++;
        const bool autorizada = resultadoCupom_.value(0) == QLatin1String("AUTORIZADA");
        // The handle is padded to ten digits: handle 7 gives 135240000000007.
        const QString protocolo = autorizada ? QStringLiteral("13524%1").arg(handle, 10, 10, QLatin1Char('0')) : QString();
        // The row has 13 fields whose positions matter: 1 is the key, 4 the situation, 12 the XML.
        // The consult slices it by position and resolve rewrites it by index. A key sent again
        // replaces its row.
        documentos_[chave] =
            QStringList{protocolo, chave, resultadoCupom_.value(1), resultadoCupom_.value(2), resultadoCupom_.value(0),
                        QStringLiteral("Nao"), QString(), QString(),
                        autorizada ? QStringLiteral("05/03/2024 14:07:09") : QString(), numero, serie, QString(),
                        autorizada ? QStringLiteral("<![CDATA[<nfeProc><NFe><chNFe>%1</chNFe></NFe></nfeProc>]]>").arg(chave)
                                   : QString()}
                .join(d);
        // The reply says OK even when the stored outcome is a rejection, so the client learns the
        // real situation from the consult.
        return resposta(QString::number(handle) + d + chave + d + QStringLiteral("OK"));
    }
    if (r.caminho.endsWith("/nfce/resolve") || r.caminho.endsWith("/nfe/resolve")) {
        // A coupon still waiting at the server is decided now: authorised with a protocol.
        const QString chave = r.campo(QStringLiteral("chaveNota"));
        std::lock_guard<std::mutex> l(m_);
        if (!documentos_.contains(chave)) return std::nullopt;
        QStringList campos = documentos_.value(chave).split(d);
        static const QStringList pendentes{QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA"), QStringLiteral("REGISTRADA")};
        // The size test protects the write to index 12, since documento() accepts rows of any
        // length. A document already decided stays unchanged and still gets the OK below.
        if (campos.size() >= 13 && pendentes.contains(campos.at(4).toUpper())) {
            campos[0] = QStringLiteral("13524%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
            campos[2] = QStringLiteral("100");
            campos[3] = QStringLiteral("Autorizado o uso da NFC-e");
            campos[4] = QStringLiteral("AUTORIZADA");
            campos[8] = QStringLiteral("05/03/2024 14:09:30");
            campos[12] = QStringLiteral("<![CDATA[<nfeProc><NFe><chNFe>%1</chNFe></NFe></nfeProc>]]>").arg(chave);
            documentos_[chave] = campos.join(d);
        }
        return resposta(QStringLiteral("OK") + d + QStringLiteral("Documento resolvido"));
    }
    if (r.caminho.endsWith("/nfce/descarta") || r.caminho.endsWith("/nfe/descarta")) {
        const QString chave = r.campo(QStringLiteral("chaveNota"));
        std::lock_guard<std::mutex> l(m_);
        // Removing an unknown key does nothing, and the answer is the same.
        documentos_.remove(chave);
        return resposta(QStringLiteral("OK"));
    }
    return std::nullopt;
}

}  // namespace fakes::manager
