// The NF-e lot paths of the stand-in document server: the lot posted, consulted by its number,
// and a document's XML.

#include "fakes/manager/FakeManagerServer.h"

#include <QRegularExpression>

namespace fakes::manager {

namespace {

// Takes in a lot of NF-e as text, remembers its keys and answers for them later. The post parses
// the file before locking, then stores the keys in lotes_ and the number in ordemLotes_. The lot
// consult joins those keys with documentos_, which the post itself does not fill, so a key may
// still lack a record there. The two accessors hand out copies made under the same lock.
Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

}  // namespace

// An unknown number gives an empty list.
QStringList FakeManagerServer::lote(const QString& numero) const
{
    std::lock_guard<std::mutex> l(m_);
    return lotes_.value(numero);
}

// Holds one entry per accepted post, so a number posted twice appears twice, though lotes_ keeps
// just the later keys.
QStringList FakeManagerServer::lotesRecebidos() const
{
    std::lock_guard<std::mutex> l(m_);
    return ordemLotes_;
}

std::optional<Resposta> FakeManagerServer::enlatadaLote(const Requisicao& r) const
{
    const QString d = delimitador_;
    const auto excecao = [&](const QString& motivo) {
        return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManException") + d + motivo);
    };
    // A request without the lot's file or the document's key gets the server's canned reply.
    if (r.metodo == "POST" && r.caminho.endsWith("/nfe/envia") && !r.campo(QStringLiteral("arquivo")).isEmpty()) {
        // The two-character break has to come first: otherwise CRLF would count as two breaks and
        // an empty line would stand where Formato is expected.
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        const QStringList linhas = r.campo(QStringLiteral("arquivo")).split(quebra);
        // The size test guards the index of the second line.
        if (linhas.size() < 2 || !linhas[0].startsWith(QLatin1String("NumLote=")) || linhas[1] != QLatin1String("Formato=tx2"))
            return excecao(QStringLiteral("Lote sem NumLote e Formato"));
        const QString numero = linhas[0].mid(8);
        // The whole line must match, so a key with fewer or more than 44 digits, or with trailing
        // spaces, is passed over.
        static const QRegularExpression id(QStringLiteral("^ID_A03=NFe([0-9]{44})$"), QRegularExpression::CaseInsensitiveOption);
        QStringList chaves;
        for (const QString& l : linhas) {
            const QRegularExpressionMatch m = id.match(l);
            if (m.hasMatch()) chaves << m.captured(1);
        }
        if (chaves.isEmpty()) return excecao(QStringLiteral("Lote sem documentos"));
        std::lock_guard<std::mutex> l(m_);
        lotes_[numero] = chaves;
        ordemLotes_ << numero;
        return texto(QStringLiteral("Lote ") + numero + QStringLiteral(" recebido"));
    }
    if (r.metodo == "GET" && r.caminho.endsWith("/nfe/consulta")) {
        const QString filtro = r.parametro(QStringLiteral("Filtro"));
        if (!filtro.startsWith(QLatin1String("lote="), Qt::CaseInsensitive)) return std::nullopt;
        std::lock_guard<std::mutex> l(m_);
        QStringList saida;
        // A key without a record is shown as received, with code 103 and an empty protocol; its
        // state still sits in field 4, as in a registered line. An unknown lot gives an empty
        // body.
        for (const QString& chave : lotes_.value(filtro.mid(5)))
            saida << documentos_.value(chave, QStringList{QString(), chave, QStringLiteral("103"),
                                                          QStringLiteral("Lote recebido com sucesso"), QStringLiteral("RECEBIDA")}
                                                  .join(d));
        return texto(saida.join(QStringLiteral("\r\n")));
    }
    if (r.metodo == "GET" && r.caminho.endsWith("/nfe/xml") && !r.parametro(QStringLiteral("ChaveNota")).isEmpty()) {
        std::lock_guard<std::mutex> l(m_);
        const QString chave = r.parametro(QStringLiteral("ChaveNota"));
        if (!documentos_.contains(chave)) return excecao(QStringLiteral("EspdManNFeHandleNotFoundException"));
        // Takes everything from field 12 on, so delimiters inside the XML survive. The next two
        // steps strip the nine-character CDATA opening and the three-character end when present.
        QString xml = documentos_.value(chave).section(d, 12);
        if (xml.startsWith(QLatin1String("<![CDATA["))) xml.remove(0, 9);
        if (xml.endsWith(QLatin1String("]]>"))) xml.chop(3);
        return texto(xml);
    }
    return std::nullopt;
}

}  // namespace fakes::manager
