/*
 * Plays a boleto registration service from maps held in memory. The constructor gives the HTTP
 * server a handler that runs atende and then the test's callback, if one is set. atende checks the
 * credentials and routes the call; an inclusion goes to inclui, which files a new id under its
 * nosso número when the outcome set for that number allows it. Later calls walk back from protocol
 * to id to nosso número to outcome, so one desfecho() setting steers a boleto from inclusion to
 * PDF. m_ guards the maps, the counter and the test's settings, which the test and the server's
 * threads share.
 */
#include "fakes/plugboleto/FakePlugBoleto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace fakes::plugboleto {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

Resposta json(int status, const QJsonObject& o) { return Resposta::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Carries the failure in the HTTP status itself, unlike the falha lambda in inclui, which refuses
// a boleto inside a 200.
Resposta erro(int status, const QString& mensagem)
{
    return json(status, QJsonObject{{QStringLiteral("_status"), QStringLiteral("erro")}, {QStringLiteral("_mensagem"), mensagem}});
}

const QString kBase = QStringLiteral("/api/v1/boletos");

}  // namespace

FakePlugBoleto::FakePlugBoleto(QString cnpjSh, QString tokenSh, const fakes::rest::CertificadoServidor* tls)
    : cnpjSh_(std::move(cnpjSh)), tokenSh_(std::move(tokenSh))
{
    // The callback is copied under the lock and called after it is released. m_ is not recursive,
    // so a callback that calls registrados() or desfecho() would deadlock if the lock were still
    // held. By then atende has already changed the maps, so the callback sees the result of the
    // request while the client is still waiting for its reply.
    auto h = [this](const Requisicao& r) {
        Resposta resposta = atende(r);
        std::function<void(const Requisicao&)> aviso;
        {
            std::lock_guard<std::mutex> l(m_);
            aviso = aoAtender_;
        }
        if (aviso) aviso(r);
        return resposta;
    };
    // The server accepts requests as soon as it is built, so this comes last, when all that the
    // handler uses exists. servidor_ is also the last member declared and so the first destroyed:
    // its thread is joined while the mutex and the maps are still alive.
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(h, *tls) : std::make_unique<fakes::rest::FakeRestServer>(h);
}

// The outcome is looked up again on each call and not stored with the boleto, so setting it after
// the inclusion still changes how the consultation, print and PDF calls answer.
void FakePlugBoleto::desfecho(const QString& nossoNumero, Desfecho d)
{
    std::lock_guard<std::mutex> l(m_);
    desfechos_[nossoNumero] = d;
}

// Used only by inclusions whose outcome is Atrasa; with the initial 0 these are answered at once.
void FakePlugBoleto::atraso(int ms)
{
    std::lock_guard<std::mutex> l(m_);
    atraso_ = ms;
}

void FakePlugBoleto::aoAtender(std::function<void(const Requisicao&)> aviso)
{
    std::lock_guard<std::mutex> l(m_);
    aoAtender_ = std::move(aviso);
}

QMap<QString, QString> FakePlugBoleto::registrados() const
{
    std::lock_guard<std::mutex> l(m_);
    return registrados_;
}

QStringList FakePlugBoleto::descartados() const
{
    std::lock_guard<std::mutex> l(m_);
    return descartados_;
}

// Builds the file in order and notes the byte offset of each object as it is appended, because the
// cross-reference table has to give exact positions. Any text added before an object must go in
// before its offset is taken.
QByteArray FakePlugBoleto::pdf(const QString& id)
{
    // A one-page PDF naming the boleto, with its cross-reference table.
    const QByteArray texto = "BT /F1 14 Tf 72 720 Td (Boleto " + id.toLatin1() + ") Tj ET";
    // Object numbers follow the list order, starting at 1, and the "2 0 R" style references are
    // written by hand, so reordering or inserting an entry means renumbering them. The stream's
    // /Length is the size of texto alone: 42 bytes for the id "PB-1".
    QList<QByteArray> objetos = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(texto.size()) + " >>\nstream\n" + texto + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (int i = 0; i < objetos.size(); ++i) {
        // The header line is 9 bytes long, so object 1 is listed at 0000000009.
        posicoes << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, 6 for 5, since entry 0 is the head of
    // the free list. Each entry must be exactly 20 bytes, which is why there is a space before the
    // newline and the offsets are padded to ten digits.
    out += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes) out += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

Resposta FakePlugBoleto::atende(const Requisicao& r)
{
    // Digits only, once trimmed: "12345678000195" passes, while the punctuated
    // "12.345.678/0001-95" gets the 401.
    static const QRegularExpression catorze(QStringLiteral("^\\d{14}$"));
    if (QString::fromLatin1(r.cabecalho("cnpj-sh")).trimmed() != cnpjSh_ ||
        QString::fromLatin1(r.cabecalho("token-sh")).trimmed() != tokenSh_ ||
        !catorze.match(QString::fromLatin1(r.cabecalho("cnpj-cedente")).trimmed()).hasMatch())
        return erro(401, QStringLiteral("Não autorizado"));

    const QString caminho = QString::fromUtf8(r.caminho);
    // Dispatched before the lock is taken because inclui locks m_ itself; calling it further down
    // would deadlock.
    if (r.metodo == "POST" && caminho == kBase + QStringLiteral("/lote")) return inclui(r);

    std::lock_guard<std::mutex> l(m_);
    if (r.metodo == "GET" && caminho == kBase) {
        const QUrlQuery q(QString::fromLatin1(r.consulta));
        // Either spelling of the parameter is accepted, and the capitalised one wins when both are
        // present.
        const QString id = q.hasQueryItem(QStringLiteral("IdIntegracao")) ? q.queryItemValue(QStringLiteral("IdIntegracao"))
                                                                           : q.queryItemValue(QStringLiteral("idIntegracao"));
        QJsonArray dados;
        // The contains check matters: an unknown id yields an empty nosso número, which may have
        // an outcome of its own, and must still get the empty "_dados" array below.
        if (desfechos_.value(registrados_.value(id)) == Desfecho::ConsultaSemDados && registrados_.contains(id))
            return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")}});
        if (registrados_.contains(id)) {
            const bool falha = desfechos_.value(registrados_.value(id)) == Desfecho::FalhaImpressao;
            dados.append(QJsonObject{{QStringLiteral("IdIntegracao"), id},
                                     {QStringLiteral("situacao"), falha ? QStringLiteral("FALHA") : QStringLiteral("EMITIDO")},
                                     {QStringLiteral("motivo"), falha ? QStringLiteral("Convênio não cadastrado") : QString()}});
        }
        return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")}, {QStringLiteral("_dados"), dados}});
    }
    if (r.metodo == "POST" && caminho == kBase + QStringLiteral("/impressao/lote")) {
        const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
        const QJsonArray boletos = o.value(QStringLiteral("Boletos")).toArray();
        // A body that is not valid JSON parses to an empty object and ends here too. TipoImpressao
        // has to be a JSON number, so "1" in quotes is refused.
        if (!o.value(QStringLiteral("TipoImpressao")).isDouble() || boletos.size() != 1)
            return erro(400, QStringLiteral("Informe TipoImpressao e os Boletos"));
        const QString id = boletos.at(0).toString();
        if (!registrados_.contains(id)) return erro(400, QStringLiteral("Boleto não encontrado"));
        if (desfechos_.value(registrados_.value(id)) == Desfecho::FalhaImpressao)
            return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("FALHA")},
                                         {QStringLiteral("_mensagem"), QStringLiteral("Boleto em FALHA")}});
        // Ids and protocols draw on the same counter: the first boleto is PB-1 and its first print
        // is PRT2. The hostile protocol is a constant, so a second boleto printed with that
        // outcome takes over the entry and carries on its fetch count.
        const QString protocolo = desfechos_.value(registrados_.value(id)) == Desfecho::ProtocoloHostil
                                      ? QStringLiteral("../../../../segredo?token=1")
                                      : QStringLiteral("PRT%1").arg(proximo_++);
        protocolos_[protocolo] = id;
        return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")},
                                     {QStringLiteral("_dados"), QJsonObject{{QStringLiteral("protocolo"), protocolo}}}});
    }
    const QString prefixo = kBase + QStringLiteral("/impressao/lote/");
    if (r.metodo == "GET" && caminho.startsWith(prefixo)) {
        // caminho is already decoded and has no query. A client that percent-encodes the hostile
        // protocol as one segment therefore finds its entry, while one that pastes it in raw loses
        // "?token=1" to the query and gets a 404.
        const QString protocolo = caminho.mid(prefixo.size());
        if (!protocolos_.contains(protocolo)) return erro(404, QStringLiteral("Protocolo não encontrado"));
        const Desfecho d = desfechos_.value(registrados_.value(protocolos_.value(protocolo)));
        // Counted before the decision and kept per protocol: with PdfDemora, fetches 1 and 2 get
        // the processing message and fetch 3 gets the PDF. A new print request issues a new
        // protocol, which starts again from 1.
        const int busca = ++buscas_[protocolo];
        if (d == Desfecho::ImpressaoNaoPdf || (d == Desfecho::PdfDemora && busca < 3))
            return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("erro")},
                                         {QStringLiteral("_mensagem"), QStringLiteral("Impressão em processamento")}});
        Resposta p;
        p.corpo = pdf(protocolos_.value(protocolo));
        p.tipo = "application/pdf";
        return p;
    }
    if (r.metodo == "POST" && caminho == kBase + QStringLiteral("/descarta/lote")) {
        const QJsonArray ids = QJsonDocument::fromJson(r.corpo).array();
        // Removing the id frees its nosso número for a new inclusion. An unknown id removes
        // nothing, yet it is still listed in descartados_ and echoed in "_sucesso".
        for (const QJsonValue& v : ids) {
            registrados_.remove(v.toString());
            descartados_ << v.toString();
        }
        return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")},
                                     {QStringLiteral("_dados"), QJsonObject{{QStringLiteral("_sucesso"), ids}}}});
    }
    return erro(404, QStringLiteral("Recurso não encontrado"));
}

Resposta FakePlugBoleto::inclui(const Requisicao& r)
{
    // The body comes in the client's one-byte code page.
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromLatin1(r.corpo).toUtf8());
    if (!doc.isArray() || doc.array().size() != 1 || !doc.array().at(0).isObject())
        return erro(400, QStringLiteral("Envie um boleto por requisição, num array JSON"));
    const QJsonObject b = doc.array().at(0).toObject();
    // toString() gives an empty string for anything but a JSON string, so an account number sent
    // as a bare number counts as missing.
    for (const char* obrigatorio : {"CedenteContaNumero", "CedenteContaCodigoBanco", "CedenteConvenioNumero"})
        if (b.value(QLatin1String(obrigatorio)).toString().trimmed().isEmpty())
            return erro(400, QStringLiteral("Campo obrigatório: %1").arg(QLatin1String(obrigatorio)));
    const QString nosso = b.value(QStringLiteral("TituloNossoNumero")).toString();

    std::unique_lock<std::mutex> l(m_);
    // Read here but acted on only after the value and duplicate checks, so a repeated nosso número
    // gets the refusal below even when its outcome is, say, Status500.
    const Desfecho d = desfechos_.value(nosso, Desfecho::Aceita);
    // A refused boleto still travels in a 200 whose "_status" is "sucesso"; only the entry in
    // "_falha" tells the client that it was not accepted.
    const auto falha = [&](const QJsonObject& erros, const QJsonObject& dados) {
        QJsonObject f{{QStringLiteral("_erro"), QJsonObject{{QStringLiteral("erros"), erros}}}};
        if (!dados.isEmpty()) f.insert(QStringLiteral("_dados"), dados);
        return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")},
                                     {QStringLiteral("_dados"), QJsonObject{{QStringLiteral("_sucesso"), QJsonArray{}},
                                                                            {QStringLiteral("_falha"), QJsonArray{f}}}}});
    };
    // Thousands must be grouped by dots and two decimals are required: "1.234,50" and "0,50" pass,
    // "1234,50" and "1.234,5" do not.
    static const QRegularExpression dinheiro(QStringLiteral("^\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
    if (!dinheiro.match(b.value(QStringLiteral("TituloValor")).toString()).hasMatch())
        return falha(QJsonObject{{QStringLiteral("TituloValor"), QStringLiteral("Valor inválido")}}, {});
    // A boleto the service holds is never registered again: the refusal names it.
    const QString anterior = nosso.isEmpty() ? QString() : registrados_.key(nosso);
    // Boletos without a nosso número skip this check, so several of them can be registered side by
    // side.
    if (!anterior.isEmpty())
        return falha(QJsonObject{{QStringLiteral("TituloNossoNumero"), QStringLiteral("Boleto já cadastrado")}},
                     QJsonObject{{QStringLiteral("idintegracao"), anterior}});
    switch (d) {
    case Desfecho::Recusa:
        return falha(QJsonObject{{QStringLiteral("SacadoCPFCNPJ"), QStringLiteral("CPF/CNPJ inválido")}}, {});
    // The boleto is registered although the answer is a refusal, so the id it names can be
    // consulted, printed and discarded. Sending the same nosso número again meets the duplicate
    // check and gets the same id.
    case Desfecho::RecusaComId: {
        const QString id = QStringLiteral("PB-%1").arg(proximo_++);
        registrados_[id] = nosso;
        return falha(QJsonObject{{QStringLiteral("TituloNossoNumero"), QStringLiteral("Boleto já cadastrado")}},
                     QJsonObject{{QStringLiteral("idintegracao"), id}});
    }
    case Desfecho::Status400: return erro(400, QStringLiteral("Requisição inválida"));
    case Desfecho::Status403: return erro(403, QStringLiteral("Conta inválida"));
    case Desfecho::Status401: return erro(401, QStringLiteral("Não autorizado"));
    case Desfecho::Status429: return erro(429, QStringLiteral("Muitas requisições"));
    case Desfecho::Status500: return erro(500, QStringLiteral("Erro interno"));
    case Desfecho::EcoaToken:
        return falha(QJsonObject{{QStringLiteral("token-sh"), QStringLiteral("Token %1 sem permissão").arg(tokenSh_)}}, {});
    // Nothing is registered, and the body has neither "_sucesso" nor "_falha". The delay is only
    // noted in the reply; the server waits it out after m_ is released, so other calls are not
    // held up.
    case Desfecho::Atrasa: {
        Resposta late = Resposta::json(200, "{}");
        late.atrasoMs = atraso_;
        return late;
    }
    // These register normally; what sets them apart shows in the later consultation, print or PDF
    // calls.
    case Desfecho::Aceita:
    case Desfecho::FalhaImpressao:
    case Desfecho::ProtocoloHostil:
    case Desfecho::ImpressaoNaoPdf:
    case Desfecho::PdfDemora:
    case Desfecho::ConsultaSemDados: break;
    }
    const QString id = QStringLiteral("PB-%1").arg(proximo_++);
    registrados_[id] = nosso;
    return json(200, QJsonObject{{QStringLiteral("_status"), QStringLiteral("sucesso")},
                                 {QStringLiteral("_dados"),
                                  QJsonObject{{QStringLiteral("_sucesso"),
                                               QJsonArray{QJsonObject{{QStringLiteral("idintegracao"), id},
                                                                      {QStringLiteral("situacao"), QStringLiteral("SALVO")},
                                                                      {QStringLiteral("TituloNossoNumero"), nosso}}}},
                                              {QStringLiteral("_falha"), QJsonArray{}}}}});
}

}  // namespace fakes::plugboleto
