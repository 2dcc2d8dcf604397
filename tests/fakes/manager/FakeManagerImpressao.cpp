// The printing, XML and e-mail paths of the stand-in document server: a PDF request ("url=1")
// of a document the server knows answers the address of its PDF, made on the spot (one page
// naming the document and its key) unless a test put a file of its own there; the CT-e and
// MD-Fe XML requests answer a known document's XML (a CT-e not yet settled by the authority
// has none: an EXCEPTION reply).

#include "fakes/manager/FakeManagerServer.h"

#include <algorithm>

namespace fakes::manager {

namespace {

Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

QByteArray escapaPdf(const QString& s)
{
    QByteArray out;
    for (const char c : s.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

QByteArray pdfSimples(const QStringList& linhas)
{
    QByteArray conteudo = "BT /F1 22 Tf 60 770 Td (" + escapaPdf(linhas.value(0)) + ") Tj /F1 11 Tf";
    for (int i = 1; i < linhas.size(); ++i) conteudo += " 0 -22 Td (" + escapaPdf(linhas[i]) + ") Tj";
    conteudo += " ET\n60 790 m 535 790 l S 60 600 m 535 600 l S\n";
    const QList<QByteArray> objetos{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(conteudo.size()) + " >>\nstream\n" + conteudo + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (int i = 0; i < objetos.size(); ++i) {
        posicoes << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes) pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

std::optional<Resposta> FakeManagerServer::enlatadaImpressao(const Requisicao& r) const
{
    const QString d = delimitador_;
    const QByteArray c = r.caminho.mid(QByteArray("/ManagerAPIWeb/").size());
    const QString familia = QString::fromLatin1(c.left(c.indexOf('/'))).toUpper();
    const auto excecao = [&](const QString& nome, const QString& m) {
        return texto(QStringLiteral("EXCEPTION") + d + nome + d + m);
    };
    if (r.metodo != "GET") return std::nullopt;
    if (c.endsWith("/imprime") && r.parametro(QStringLiteral("url")) == QLatin1String("1")) {
        const QString chave = r.parametro(QStringLiteral("ChaveNota"));
        std::lock_guard<std::mutex> l(m_);
        // A document it does not know: the address of a file that is not there.
        if (!documentos_.contains(chave)) return std::nullopt;
        const QString nome = chave + QStringLiteral(".pdf");
        if (!arquivos_.contains(nome)) {
            const QString titulo = familia == QLatin1String("CTE")    ? QStringLiteral("DACTE")
                                   : familia == QLatin1String("MDFE") ? QStringLiteral("DAMDFE")
                                   : familia == QLatin1String("NFSE") ? QStringLiteral("NFS-e")
                                                                      : QStringLiteral("DANFE");
            arquivos_[nome] = pdfSimples({titulo, QStringLiteral("Documento auxiliar emitido pelo Manager e-Doc"),
                                          QStringLiteral("Chave de acesso: ") + chave,
                                          QStringLiteral("Protocolo: ") + documentos_.value(chave).section(d, 0, 0)});
        }
        return texto(urlArquivo(nome));
    }
    if ((c == "cte/xml" || c == "mdfe/xml")) {
        const QString chave = r.parametro(QStringLiteral("ChaveNota"));
        std::lock_guard<std::mutex> l(m_);
        if (!documentos_.contains(chave)) return std::nullopt;
        // The issuer, when the request names it, must be the one that logged in.
        const bool nomeia = r.consulta.end() != std::find_if(r.consulta.begin(), r.consulta.end(), [](const auto& k) {
                                return k.first == QLatin1String("CNPJ") || k.first == QLatin1String("Grupo");
                            });
        if (c == "cte/xml" && nomeia &&
            (r.parametro(QStringLiteral("CNPJ")) != login_.cnpj || r.parametro(QStringLiteral("Grupo")) != login_.grupo))
            return excecao(QStringLiteral("EspdManLoginException"), QStringLiteral("Grupo ou CNPJ diferente do login"));
        // A CT-e the authority has not settled has no XML to give.
        const QString situacao = documentos_.value(chave).section(d, 4, 4);
        if (c == "cte/xml" && (situacao == QLatin1String("REJEITADA") || situacao == QLatin1String("ENVIADA") ||
                               situacao == QLatin1String("RECEBIDA") || situacao == QLatin1String("REGISTRADA")))
            return excecao(QStringLiteral("EspdManException"), QStringLiteral("CT-e sem XML autorizado"));
        QString xml = documentos_.value(chave).section(d, 12);
        if (xml.startsWith(QLatin1String("<![CDATA["))) xml.remove(0, 9);
        if (xml.endsWith(QLatin1String("]]>"))) xml.chop(3);
        return texto(xml.isEmpty() ? QStringLiteral("<%1Proc><chave>%2</chave></%1Proc>").arg(familia.toLower(), chave) : xml);
    }
    return std::nullopt;
}

}  // namespace fakes::manager
