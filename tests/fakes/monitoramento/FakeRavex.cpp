/*
 * Plays a trip service over HTTP, with trips, deliveries and invoices kept in maps by id, each
 * child pointing to its parent. A request is judged by recusaPelaForma() for token, media type and
 * member formats, and by atende(), which matches the path, checks parents and required members,
 * asks recusada() for a refusal the test has planned, and only then stores anything. Paths it does
 * not match go on to atendeRoteirizacao(). The maps are shared with the methods the test calls, so
 * those and atende() hold m_, while the private helpers rely on their caller's lock.
 */
#include "fakes/monitoramento/FakeRavex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace fakes::ravex {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

Resposta resposta(int status, bool sucesso, const QString& mensagem, const QString& dado = {})
{
    // QJsonObject keeps its keys sorted, so the body reads "data", "message", "success" whatever
    // the order of insertion. A null dado leaves "data" out; an empty but non-null one would still
    // be written.
    QJsonObject o{{"success", sucesso}, {"message", mensagem}};
    if (!dado.isNull()) o.insert("data", dado);
    return Resposta{status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// Ravex's validation: every member present, those that carry ids and numbers as strings.
bool temMembros(const QJsonObject& o, const QStringList& textos, const QStringList& outros)
{
    // A missing member reads as undefined, which is no string, so absence and a wrong type fail
    // alike.
    for (const QString& k : textos)
        if (!o.value(k).isString()) return false;
    // Only presence counts for these: an explicit null passes.
    for (const QString& k : outros)
        if (!o.contains(k)) return false;
    return true;
}

// The first member of a body Ravex would refuse for its form, or empty: decimals with '.',
// times with their offset, the party's kind F or J.
QString formatoInvalido(const QJsonValue& v, const QString& chave = {})
{
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    static const QRegularExpression instante(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)$"));
    static const QStringList decimais{"peso", "cubagem", "tara", "pesoBruto", "pesoLiquido", "pesoBrutoTotal", "valor",
                                      "valorPedido", "quantidade", "latitude", "longitude"};
    static const QStringList instantes{"estimativaInicio", "estimativaFim", "estimativaEntrega", "dataPedido",
                                       "dataEstimadaInicioEntrega", "agendamentoDataHora", "validoAte"};
    // Walks the body depth first and stops at the first bad member. The name travels down with the
    // value, and elements of an array are judged under the array's own name, so a text inside a
    // "peso" array is still checked as a decimal.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (QString k = formatoInvalido(it.value(), it.key()); !k.isEmpty()) return k;
        return {};
    }
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            if (QString k = formatoInvalido(e, chave); !k.isEmpty()) return k;
        return {};
    }
    // JSON numbers, booleans and nulls pass here; whether a member had to be a text is left to the
    // checks of each operation.
    if (!v.isString()) return {};
    const QString t = v.toString();
    // "12.5" and "-3" pass, "12,5" and ".5" are refused. An empty text counts as not given and
    // passes.
    if (decimais.contains(chave) && !t.isEmpty() && !decimal.match(t).hasMatch()) return chave;
    // A time ending in 10:00:00Z or 10:00:00-03:00 passes, one ending in plain 10:00:00 does not.
    if (instantes.contains(chave) && !t.isEmpty() && !instante.match(t).hasMatch()) return chave;
    // Unlike the decimals and times, an empty text is refused here.
    if (chave == QLatin1String("tipoPessoa") && t != QLatin1String("F") && t != QLatin1String("J")) return chave;
    return {};
}

}  // namespace

FakeRavex::FakeRavex(QString usuario, QString senha, const fakes::rest::CertificadoServidor* tls) : usuario_(std::move(usuario)), senha_(std::move(senha))
{
    // Both handlers keep this, so the object must not move after construction. servidor_ is the
    // last data member and is destroyed before the maps and the mutex they use.
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
    servidor_->porteiro([this](const Requisicao& r) { return recusaPelaForma(r); });
}

// Returns a reply to refuse the call, or nullopt to let it go on. It takes no lock because it
// reads only the request and token_, which does not change after construction.
std::optional<Resposta> FakeRavex::recusaPelaForma(const Requisicao& r) const
{
    if (r.caminho == "/token") {
        if (r.metodo != "POST" || !r.cabecalho("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return Resposta{415, R"({"error":"unsupported_grant_type"})"};
        return std::nullopt;
    }
    if (r.bearer() != token_) return Resposta{401, R"({"message":"Authorization has been denied for this request."})"};
    // A call without a body, such as a lookup, has no media type or members to judge.
    if (r.corpo.isEmpty()) return std::nullopt;
    if (!r.cabecalho("Content-Type").startsWith("application/json"))
        return Resposta{415, R"({"message":"The request entity's media type is not supported for this resource."})"};
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(r.corpo, &erro);
    if (erro.error != QJsonParseError::NoError) return resposta(400, false, QStringLiteral("JSON inválido"));
    // The root may be an object or an array. Elements of a root array have no name of their own,
    // but the members of objects inside them do and are checked by it.
    if (const QString k = formatoInvalido(d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object())); !k.isEmpty())
        return resposta(400, false, QStringLiteral("Formato inválido: ") + k);
    return std::nullopt;
}

void FakeRavex::recusa(const QString& operacao, const QString& mensagem, int vezes, int status, int depois)
{
    std::lock_guard l(m_);
    // A second plan for the same operation replaces the first, with its counts started afresh.
    recusas_[operacao] = Recusa{mensagem, vezes, status, depois};
}

void FakeRavex::conhecida(const QString& identificador, const QString& id)
{
    std::lock_guard l(m_);
    // Only the trip itself is recorded, with no delivery under it. An id already in canceladas_
    // stays closed.
    viagens_[id] = identificador;
}

QStringList FakeRavex::viagensAbertas() const
{
    std::lock_guard l(m_);
    QStringList s;
    for (auto it = viagens_.begin(); it != viagens_.end(); ++it)
        if (!canceladas_.contains(it.key())) s << it.key();
    return s;
}

// One counter serves every kind of record, so no two issued ids are equal; the first is "5001".
// The caller must hold m_.
QString FakeRavex::novoId() { return QString::number(++proximo_); }

// Status 0 means the operation may go ahead. Each call uses up part of the plan, so a handler asks
// once per request and after its own checks, or a malformed body would spend a refusal. With vezes
// 2 and depois 1, the first call passes, the second and third are refused and the fourth passes.
// The caller must hold m_.
Resposta FakeRavex::recusada(const QString& operacao)
{
    auto it = recusas_.find(operacao);
    if (it == recusas_.end() || it->vezes <= 0) return Resposta{0, {}};
    if (it->depois > 0) {
        --it->depois;
        return Resposta{0, {}};
    }
    --it->vezes;
    return resposta(it->status, false, it->mensagem);
}

Resposta FakeRavex::atende(const Requisicao& r)
{
    const QString caminho = QString::fromUtf8(r.caminho);
    if (caminho == QLatin1String("/token")) {
        if (r.metodo != "POST" || !r.cabecalho("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return Resposta{415, R"({"error":"unsupported_grant_type"})"};
        // QUrlQuery leaves a '+' as a plus sign, so a space in the user or password has to arrive
        // as %20.
        const QUrlQuery f(QString::fromUtf8(r.corpo));
        if (f.queryItemValue("grant_type") != QLatin1String("password")) return Resposta{400, R"({"error":"unsupported_grant_type"})"};
        if (f.queryItemValue("username", QUrl::FullyDecoded) != usuario_ || f.queryItemValue("password", QUrl::FullyDecoded) != senha_)
            return Resposta{400, R"({"error":"invalid_grant","error_description":"Usuário ou senha inválidos"})"};
        return Resposta{200, R"({"access_token":")" + token_ + R"(","token_type":"bearer","expires_in":7199})"};
    }
    if (r.bearer() != token_) return Resposta{401, R"({"message":"Authorization has been denied for this request."})"};
    // Held to the end of the request, atendeRoteirizacao() included. The mutex is not recursive,
    // so nothing below may call a public method that locks it, such as viagensAbertas().
    std::lock_guard l(m_);
    const QJsonDocument d = QJsonDocument::fromJson(r.corpo);
    // A body that is no object gives an empty one here, which then fails the member checks.
    const QJsonObject o = d.object();
    const auto aberta = [this](const QString& id) { return viagens_.contains(id) && !canceladas_.contains(id); };

    static const QRegularExpression porIdentificador(QStringLiteral("^/viagens-faturadas/identificador/([^/]+)$"));
    // Tried before the other trip paths, so an identifier spelled "cancelar" is still looked up
    // rather than taken for a cancellation.
    if (auto m = porIdentificador.match(caminho); m.hasMatch()) {
        if (r.metodo != "GET") return Resposta{405, R"({"message":"method"})"};
        // The map goes from id to identifier, so the lookup walks the values. Cancelled trips are
        // passed over.
        for (auto it = viagens_.begin(); it != viagens_.end(); ++it)
            if (it.value() == m.captured(1) && !canceladas_.contains(it.key())) return resposta(200, true, "Viagem encontrada", it.key());
        return resposta(404, false, "Viagem não encontrada");
    }
    if (caminho == QLatin1String("/viagens-faturadas")) {
        if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
        if (!d.isObject() ||
            !temMembros(o, {"identificador", "estimativaInicio", "estimativaFim", "tipo", "pesoBrutoTotal", "valor", "embarcadorId", "unidadeId"},
                        {"possuiOrdemEspecial", "computarIndicador", "veiculoId", "transportadoraId"}))
            return resposta(400, false, "Viagem inválida");
        // A planned refusal comes before the duplicate check and leaves no trip behind.
        if (Resposta x = recusada("viagem"); x.status) return x;
        // An identifier is unique among open trips only: once its trip is cancelled it can be sent
        // again and gets a new id.
        for (auto it = viagens_.begin(); it != viagens_.end(); ++it)
            if (it.value() == o.value("identificador").toString() && !canceladas_.contains(it.key()))
                return resposta(400, false, "Identificador já cadastrado");
        const QString id = novoId();
        viagens_[id] = o.value("identificador").toString();
        return resposta(200, true, "Viagem cadastrada", id);
    }
    static const QRegularExpression cancela(QStringLiteral("^/viagens-faturadas/([^/]+)/cancelar$"));
    if (auto m = cancela.match(caminho); m.hasMatch()) {
        if (r.metodo != "PUT") return Resposta{405, R"({"message":"method"})"};
        // The reason must be a JSON number; "3" as a text is refused.
        if (!o.value("motivoId").isDouble()) return resposta(400, false, "Motivo obrigatório");
        if (!aberta(m.captured(1))) return resposta(404, false, "Viagem não encontrada");
        if (Resposta x = recusada("cancela"); x.status) return x;
        // The trip stays in viagens_ but is no longer open, so a second cancellation and any call
        // for its deliveries get a 404.
        canceladas_.insert(m.captured(1));
        return resposta(200, true, "Viagem cancelada");
    }
    static const QRegularExpression ponto(QStringLiteral("^/viagens-faturadas/([^/]+)/entregas/ponto-referencia/([^/]*)$"));
    if (auto m = ponto.match(caminho); m.hasMatch()) {
        if (r.metodo != "GET") return Resposta{405, R"({"message":"method"})"};
        if (!aberta(m.captured(1))) return resposta(404, false, "Viagem não encontrada");
        // Same key as the one written when a delivery is stored: trip 5001 and point 7 give
        // "5001/7".
        const QString chave = m.captured(1) + "/" + m.captured(2);
        if (!pontos_.contains(chave)) return resposta(404, false, "Entrega não encontrada");
        return resposta(200, true, "Entrega encontrada", pontos_.value(chave));
    }
    static const QRegularExpression entregas(QStringLiteral("^/viagens-faturadas/([^/]+)/entregas$"));
    if (auto m = entregas.match(caminho); m.hasMatch()) {
        if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
        if (!aberta(m.captured(1))) return resposta(404, false, "Viagem não encontrada");
        if (!temMembros(o, {"sequencia", "pesoBruto", "pesoLiquido", "cidade", "pontoReferenciaId"},
                        {"latitude", "longitude", "cubagem", "dataEstimadaInicioEntrega", "agendamentoDataHora"}))
            return resposta(400, false, "Entrega inválida");
        if (Resposta x = recusada("entrega"); x.status) return x;
        const QString id = novoId();
        entregas_[id] = m.captured(1);
        // A second delivery to the same point of the trip takes over this key, so the lookup finds
        // the later one, while the earlier id stays valid in entregas_.
        pontos_[m.captured(1) + "/" + o.value("pontoReferenciaId").toString()] = id;
        return resposta(200, true, "Entrega cadastrada", id);
    }
    static const QRegularExpression notas(QStringLiteral("^/viagens-faturadas/([^/]+)/entregas/([^/]+)/notas-fiscais$"));
    if (auto m = notas.match(caminho); m.hasMatch()) {
        if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
        // An unknown delivery gives an empty value, which never equals the trip id, since the
        // pattern wants at least one character there.
        if (!aberta(m.captured(1)) || entregas_.value(m.captured(2)) != m.captured(1))
            return resposta(404, false, "Entrega não encontrada");
        if (!temMembros(o, {"numero", "serie", "tipoOperacao", "pesoBruto", "valor", "remetenteId", "numeroPedido"},
                        {"cubagem", "ordemEspecial", "gerenteId", "vendedorId"}))
            return resposta(400, false, "Nota fiscal inválida");
        if (Resposta x = recusada("nota"); x.status) return x;
        const QString id = novoId();
        notas_[id] = m.captured(2);
        return resposta(200, true, "Nota fiscal cadastrada", id);
    }
    static const QRegularExpression itens(QStringLiteral("^/viagens-faturadas/([^/]+)/entregas/([^/]+)/notas-fiscais/([^/]+)/itens$"));
    if (auto m = itens.match(caminho); m.hasMatch()) {
        if (r.metodo != "POST") return Resposta{405, R"({"message":"method"})"};
        if (!aberta(m.captured(1)) || notas_.value(m.captured(3)) != m.captured(2)) return resposta(404, false, "Nota fiscal não encontrada");
        if (!temMembros(o, {"referenciaItem", "descricaoItem", "quantidade", "pesoBruto"}, {"validoAte", "produtoId"}))
            return resposta(400, false, "Item inválido");
        if (Resposta x = recusada("item"); x.status) return x;
        // Only the id is handed out; the item itself is not kept, so a test reads items from the
        // received requests.
        return resposta(200, true, "Item cadastrado", novoId());
    }
    // Status 0 is the mark for a path that is not handled there either, which ends in the 404
    // below.
    if (Resposta x = atendeRoteirizacao(r, caminho); x.status) return x;
    return Resposta{404, R"({"message":"No HTTP resource was found that matches the request URI."})"};
}

}  // namespace fakes::ravex
