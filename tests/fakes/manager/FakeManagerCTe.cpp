// The CT-e paths of the stand-in document server: a lot (or one CT-e) posted as TX2, the
// consult by lot, and the resolution and the discard of a CT-e's or an MD-Fe's key. The server is as strict as the
// real one about the text it takes: a lot opens with its header and "Formato=tx2", every CT-e
// in it carries its key and ends with its recipients' line; anything else is refused with an
// EXCEPTION reply and nothing is registered.

#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QRegularExpression>

namespace fakes::manager {

namespace {

Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

const QStringList kPendentes{QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA"), QStringLiteral("REGISTRADA")};

}  // namespace

void FakeManagerServer::resultadoEnvioDFe(const QString& situacao, const QString& cstat, const QString& motivo)
{
    std::lock_guard<std::mutex> l(m_);
    resultadoDFe_ = {situacao, cstat, motivo};
}

QStringList FakeManagerServer::loteCTe(const QString& numero) const
{
    std::lock_guard<std::mutex> l(m_);
    return lotesCTe_.value(numero);
}

QString FakeManagerServer::registraDFe(const QString& chave, const QString& familia) const
{
    // A key the test described keeps its line; a new one takes the outcome set for sends.
    if (documentos_.contains(chave)) return documentos_.value(chave);
    const QString d = delimitador_;
    const bool autorizado = resultadoDFe_.value(0) == QLatin1String("AUTORIZADA");
    const QString protocolo = autorizado ? QStringLiteral("35024%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0')) : QString();
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QStringList c{protocolo, chave, resultadoDFe_.value(1), resultadoDFe_.value(2), resultadoDFe_.value(0), QStringLiteral("N"),
                  QString(), QString(), autorizado ? agora : QString(), QString::number(chave.mid(25, 9).toInt()),
                  QString::number(chave.mid(22, 3).toInt()), QString()};
    if (familia == QLatin1String("cte"))
        // The processed CT-e as the authority returns it: its key, number, series and issuer, and the protocol.
        c << (autorizado ? QStringLiteral("<![CDATA[<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe>"
                                          "<infCte Id=\"CTe%1\" versao=\"4.00\"><ide><serie>%3</serie><nCT>%4</nCT></ide>"
                                          "<emit><CNPJ>%5</CNPJ></emit></infCte></CTe><protCTe versao=\"4.00\"><infProt>"
                                          "<chCTe>%1</chCTe><nProt>%2</nProt><cStat>100</cStat></infProt></protCTe></cteProc>]]>")
                               .arg(chave, protocolo, QString::number(chave.mid(22, 3).toInt()),
                                    QString::number(chave.mid(25, 9).toInt()), chave.mid(6, 14))
                         : QString());
    else
        c << QString() << QString();
    documentos_[chave] = c.join(d);
    return documentos_.value(chave);
}

std::optional<Resposta> FakeManagerServer::enlatadaDFe(const Requisicao& r) const
{
    const QString d = delimitador_;
    const auto excecao = [&](const QString& tipo, const QString& motivo) {
        return texto(QStringLiteral("EXCEPTION") + d + tipo + d + motivo);
    };
    const QByteArray c = r.caminho.mid(r.caminho.indexOf("/ManagerAPIWeb/") + 15);
    if (r.metodo == "POST" && c == "cte/envia") {
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        const QStringList linhas = r.campo(QStringLiteral("arquivo")).split(quebra);
        // A lot: its header, then the format; one CT-e alone: the format first.
        QString numero;
        int inicio = 0;
        if (linhas.value(0) == QLatin1String("incluirenviCTe")) {
            if (!linhas.value(1).startsWith(QLatin1String("idLote=")) || !linhas.value(2).startsWith(QLatin1String("versao=")) ||
                linhas.value(3) != QLatin1String("salvarenviCTe"))
                return excecao(QStringLiteral("EspdManException"), QStringLiteral("Cabecalho do lote invalido"));
            numero = linhas.value(1).mid(7);
            inicio = 4;
        }
        if (linhas.value(inicio) != QLatin1String("Formato=tx2"))
            return excecao(QStringLiteral("EspdManException"), QStringLiteral("Formato do arquivo nao informado"));
        static const QRegularExpression id(QStringLiteral("^id_3=CTe([0-9]{44})$"), QRegularExpression::CaseInsensitiveOption);
        QStringList chaves;
        int emails = 0, blocos = 0;
        for (const QString& l : linhas) {
            const QRegularExpressionMatch m = id.match(l);
            if (m.hasMatch()) chaves << m.captured(1);
            blocos += l == QLatin1String("incluirCTe");
            emails += l.startsWith(QLatin1String("emaildestinatario="));
        }
        if (chaves.isEmpty()) return excecao(QStringLiteral("EspdManException"), QStringLiteral("Lote sem documentos"));
        if (chaves.size() != blocos || emails != blocos)
            return excecao(QStringLiteral("EspdManException"), QStringLiteral("CT-e sem chave ou sem destinatarios do e-mail"));
        if (numero.isEmpty() && chaves.size() > 1)
            return excecao(QStringLiteral("EspdManException"), QStringLiteral("Mais de um CT-e sem lote"));
        std::lock_guard<std::mutex> l(m_);
        for (const QString& k : chaves) registraDFe(k, QStringLiteral("cte"));
        if (!numero.isEmpty()) lotesCTe_[numero] = chaves;
        return texto(numero.isEmpty() ? QStringLiteral("CT-e recebido") : QStringLiteral("Lote ") + numero + QStringLiteral(" recebido"));
    }
    if (r.metodo == "GET" && c == "cte/consulta" &&
        r.parametro(QStringLiteral("Filtro")).startsWith(QLatin1String("lote="), Qt::CaseInsensitive)) {
        std::lock_guard<std::mutex> l(m_);
        QStringList saida;
        for (const QString& chave : lotesCTe_.value(r.parametro(QStringLiteral("Filtro")).mid(5))) saida << documentos_.value(chave);
        return texto(saida.join(QStringLiteral("\r\n")));
    }
    const bool resolve = c == "cte/resolve" || c == "mdfe/resolve";
    const bool descarta = c == "cte/descarta" || c == "mdfe/descarta";
    if (r.metodo == "POST" && (resolve || descarta)) {
        const QString familia = c.startsWith("cte") ? QStringLiteral("CTe") : QStringLiteral("MDFe");
        const QString chave = r.campo(QStringLiteral("chaveNota"));
        std::lock_guard<std::mutex> l(m_);
        if (chave.isEmpty() || !documentos_.contains(chave))
            return excecao(QStringLiteral("EspdMan%1HandleNotFoundException").arg(familia),
                           QStringLiteral("Documento %1 não foi encontrado").arg(chave));
        QStringList campos = documentos_.value(chave).split(d);
        while (campos.size() < 12) campos << QString();
        const QString situacao = campos[4];
        if (descarta) {
            // An authorised, cancelled or denied document belongs to the authority now.
            if (situacao == QLatin1String("AUTORIZADA") || situacao == QLatin1String("CANCELADA") ||
                situacao == QLatin1String("DENEGADA") || situacao == QLatin1String("ENCERRADA"))
                return excecao(QStringLiteral("EspdManException"), QStringLiteral("Documento %1 não pode ser descartado").arg(situacao));
            documentos_.remove(chave);
            return texto(QStringLiteral("OK"));
        }
        // A document still on its way is settled with the authority; the others stay as they are.
        if (kPendentes.contains(situacao)) {
            campos[0] = QStringLiteral("35024%1").arg(proximoHandle_++, 10, 10, QLatin1Char('0'));
            campos[2] = QStringLiteral("100");
            campos[3] = QStringLiteral("Autorizado o uso do %1").arg(familia == QLatin1String("CTe") ? QStringLiteral("CT-e")
                                                                                                     : QStringLiteral("MDF-e"));
            campos[4] = QStringLiteral("AUTORIZADA");
            campos[8] = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            documentos_[chave] = campos.join(d);
        }
        return texto(documentos_.value(chave));
    }
    return std::nullopt;
}

}  // namespace fakes::manager
