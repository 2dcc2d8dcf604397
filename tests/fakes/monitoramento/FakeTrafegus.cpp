/*
 * Imitates the Trafegus REST service with registers and trips held in maps. Requests enter through
 * atende, which checks the credentials, then routes by the first path segment: trips to
 * insereViagem or the status change, the four registers through the table kTipos and the checks of
 * recusa. A trip is accepted only when its vehicles, drivers and carrier are already in the
 * registers, so a test presets them or posts them first. The mutex m_ covers the registers, the
 * trips and the prepared replies, and one counter numbers both registrations and trips.
 */
#include "fakes/monitoramento/FakeTrafegus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <utility>

namespace fakes::trafegus {

using fakes::rest::Requisicao;
using fakes::rest::Resposta;

namespace {

// One row per register, so that a single loop in atende serves all four. The rows differ in wire
// names only; the rules for the registered object are in recusa.
struct Tipo {
    const char* caminho;   // /<caminho>/...
    const char* membro;    // the body's member and the search reply's list
    const char* chave;     // the member of the registered object that keys it
    const char* codigo;    // the code's name in the registration's reply
};
// The last branch of recusa takes whatever is not one of the first three kinds as a carrier, so a
// further row here needs a branch of its own there.
const Tipo kTipos[] = {{"veiculos", "veiculo", "placa", "codigo_veiculo"},
                       {"motoristas", "motorista", "cpf_motorista", "codigo_motorista"},
                       {"ajudantes", "ajudante", "cpf_ajudante", "codigo_embarcador"},
                       {"transportadores", "transportador", "documento_transportador", "codigo_transportador"}};

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Builds the list form of a refusal, for example {"error":[{"campo":"placa","mensagem":"Placa
// inválida"}]}.
Resposta erroLista(int status, const QString& campo, const QString& mensagem)
{
    return Resposta{status, json(QJsonObject{{"error", QJsonArray{QJsonObject{{"campo", campo}, {"mensagem", mensagem}}}}})};
}

// True only for a JSON string: a missing member fails, and so does a number such as 1 where "1" is
// expected.
bool texto(const QJsonObject& o, const char* nome) { return o.value(QLatin1String(nome)).isString(); }
// Gives an empty text for a missing member or one of another type, so a comparison with a fixed
// value needs no texto check before it.
QString valor(const QJsonObject& o, const char* nome) { return o.value(QLatin1String(nome)).toString(); }

// What Trafegus takes for each register; an empty text when it takes it.
QString recusa(const QString& tipo, const QJsonObject& o)
{
    // Takes ABC1234, ABC-1234 and ABC1D23; lower-case letters are refused.
    static const QRegularExpression placa(QStringLiteral("^[A-Z]{3}-?[0-9][A-Z0-9][0-9]{2}$"));
    // Only the count of digits is tested, not the check digits, so 00000000000 passes as a CPF.
    static const QRegularExpression cpf(QStringLiteral("^[0-9]{11}$")), cnpj(QStringLiteral("^[0-9]{14}$"));
    if (tipo == QLatin1String("veiculos")) {
        // A refusal travels as "field|message" in one text, which atende splits at the first bar;
        // a field name must therefore hold no bar.
        if (!texto(o, "placa") || !placa.match(valor(o, "placa")).hasMatch()) return QStringLiteral("placa|Placa inválida");
        if (!texto(o, "tipo_veiculo") || !QStringList{"1", "2", "3", "5", "6", "7"}.contains(valor(o, "tipo_veiculo")))
            return QStringLiteral("tipo_veiculo|Tipo de veículo inválido");
    } else if (tipo == QLatin1String("motoristas")) {
        if (!texto(o, "cpf_motorista") || !cpf.match(valor(o, "cpf_motorista")).hasMatch()) return QStringLiteral("cpf_motorista|CPF inválido");
        if (!texto(o, "nome") || valor(o, "nome").trimmed().isEmpty()) return QStringLiteral("nome|Nome obrigatório");
    } else if (tipo == QLatin1String("ajudantes")) {
        if (!texto(o, "cpf_ajudante") || !cpf.match(valor(o, "cpf_ajudante")).hasMatch()) return QStringLiteral("cpf_ajudante|CPF do ajudante inválido");
        if (!texto(o, "nome") || valor(o, "nome").trimmed().isEmpty()) return QStringLiteral("nome|Nome obrigatório");
    } else {
        if (!texto(o, "documento_transportador") || !cnpj.match(valor(o, "documento_transportador")).hasMatch())
            return QStringLiteral("documento_transportador|Documento do transportador inválido");
        if (valor(o, "tipo_pessoa") != QLatin1String("pjur")) return QStringLiteral("tipo_pessoa|Tipo de pessoa inválido");
        if (!texto(o, "nome") || !texto(o, "razao_social") || valor(o, "razao_social").isEmpty())
            return QStringLiteral("razao_social|Razão social obrigatória");
    }
    return {};
}

}  // namespace

FakeTrafegus::FakeTrafegus(QString usuario, QString senha, QByteArray codigoAplicacao, const fakes::rest::CertificadoServidor* tls)
    : usuario_(std::move(usuario)), senha_(std::move(senha)), codigo_(std::move(codigoAplicacao))
{
    // The handler reads the credentials, so the server is created in the body, after the
    // initializer list has set them. It also keeps this, which ties it to the object's address.
    auto tratador = [this](const Requisicao& r) { return atende(r); };
    servidor_ = tls ? std::make_unique<fakes::rest::FakeRestServer>(tratador, *tls)
                    : std::make_unique<fakes::rest::FakeRestServer>(tratador);
}

// Presets an entry or overwrites its code, leaving the counter proximo_ alone. Keys are matched
// exactly as given here: a vehicle preset as ABC-1234 is not found as ABC1234.
void FakeTrafegus::veiculo(const QString& placa, int codigo) { std::lock_guard l(m_); cadastros_["veiculos"][placa] = codigo; }
void FakeTrafegus::motorista(const QString& cpf, int codigo) { std::lock_guard l(m_); cadastros_["motoristas"][cpf] = codigo; }
void FakeTrafegus::ajudante(const QString& cpf, int codigo) { std::lock_guard l(m_); cadastros_["ajudantes"][cpf] = codigo; }
void FakeTrafegus::transportador(const QString& cnpj, int codigo) { std::lock_guard l(m_); cadastros_["transportadores"][cnpj] = codigo; }

int FakeTrafegus::statusViagem(int codigo) const
{
    std::lock_guard l(m_);
    // The default is -1 because 0 is a real status, that of a trip just inserted.
    return status_.value(codigo, -1);
}

QJsonObject FakeTrafegus::viagem(int codigo) const
{
    std::lock_guard l(m_);
    return viagens_.value(codigo);
}

// The reply serves one insertion and is then dropped; a second call before that insertion replaces
// the first.
void FakeTrafegus::proximaViagem(Resposta r)
{
    std::lock_guard l(m_);
    proximaViagem_ = std::move(r);
}

void FakeTrafegus::proximoStatus(Resposta r)
{
    std::lock_guard l(m_);
    proximoStatus_ = std::move(r);
}

Resposta FakeTrafegus::atende(const Requisicao& r)
{
    const auto basic = r.basic();
    // Comes before the routing, so a wrong password gets 401 even on a path that does not exist.
    if (!basic || basic->first != usuario_ || basic->second != senha_ || r.cabecalho("X-App-Trafegus") != codigo_)
        return Resposta{401, R"({"error":"Acesso negado"})"};
    // Empty parts are skipped, so /veiculos/ABC1234 gives two parts, "veiculos" and "ABC1234", and
    // the size tells a search from a registration.
    const QStringList partes = QString::fromUtf8(r.caminho).split('/', Qt::SkipEmptyParts);
    // Held until the reply is built, insereViagem included. That method must not lock m_ again,
    // since std::mutex is not recursive.
    std::lock_guard l(m_);
    if (partes.value(0) == QLatin1String("viagens")) {
        if (partes.size() == 1 && r.metodo == "POST") {
            // The exchange hands out the prepared reply and empties the optional in one step. The
            // body is not looked at, so no trip is stored even when the prepared reply reports
            // success.
            if (proximaViagem_) return *std::exchange(proximaViagem_, std::nullopt);
            return insereViagem(r.corpo);
        }
        if (partes.size() == 3 && partes[2] == QLatin1String("status") && r.metodo == "PUT") {
            // As with insertions, the prepared reply leaves the stored status as it was.
            if (proximoStatus_) return *std::exchange(proximoStatus_, std::nullopt);
            // A segment that is no number becomes 0; trip codes start above 9000, so it ends in
            // the 404 below.
            const int id = partes[1].toInt();
            if (!status_.contains(id)) return Resposta{404, R"({"error":"Viagem não encontrada"})"};
            const QJsonDocument d = QJsonDocument::fromJson(r.corpo.trimmed());
            // Unreadable JSON or a missing level yields empty objects down the chain, so the
            // isDouble test alone catches every malformed body.
            const QJsonValue novo = d.object().value("status_viagem").toObject().value("id_novo_status");
            if (!novo.isDouble()) return erroLista(422, "id_novo_status", "Status inválido");
            // A fraction such as 1.5 makes toInt return 0, which no transition accepts, so it gets
            // the 409.
            const int n = novo.toInt(), atual = status_[id];
            // Allowed are 0 to 1, 0 to 2 and 1 to 2. Status 2 is final, and activating an active
            // trip again is refused.
            if ((n == 1 && atual == 0) || (n == 2 && (atual == 0 || atual == 1))) {
                status_[id] = n;
                return Resposta{201, n == 1 ? R"({"mensagem":"Viagem efetivada"})" : R"({"mensagem":"Viagem cancelada"})"};
            }
            return Resposta{409, R"({"error":"Mudança de status não permitida"})"};
        }
        return Resposta{405, R"({"error":"Método não permitido"})"};
    }
    for (const Tipo& t : kTipos) {
        if (partes.value(0) != QLatin1String(t.caminho)) continue;
        // The operator creates an empty register on first use; the reference stays valid because
        // the lock is held to the end.
        auto& cadastro = cadastros_[t.caminho];
        if (r.metodo == "GET" && partes.size() == 2) {
            const auto it = cadastro.constFind(partes[1]);
            // Assistants answer with one flat object and a numeric code, {} when unknown; the
            // other kinds answer with a list.
            if (QLatin1String(t.caminho) == QLatin1String("ajudantes"))
                return Resposta{200, it == cadastro.constEnd() ? QByteArray("{}") : json(QJsonObject{{"codigo", *it}, {"cpf", partes[1]}})};
            QJsonArray lista;
            // The code goes out as text here, "9001", whereas the reply to a registration carries
            // it as a number. An unknown key leaves the list empty, still with status 200.
            if (it != cadastro.constEnd()) lista.append(QJsonObject{{"codigo", QString::number(*it)}, {t.chave, partes[1]}});
            return Resposta{200, json(QJsonObject{{t.membro, lista}})};
        }
        if (r.metodo == "POST" && partes.size() == 1) {
            if (!r.cabecalho("Content-Type").startsWith("application/json")) return Resposta{415, R"({"error":"Tipo de conteúdo"})"};
            // Bad JSON, a missing member or one that is no array all become an empty list, which
            // the size test refuses.
            const QJsonArray lista = QJsonDocument::fromJson(r.corpo).object().value(QLatin1String(t.membro)).toArray();
            if (lista.size() != 1 || !lista[0].isObject()) return erroLista(422, t.membro, "Corpo inválido");
            const QJsonObject o = lista[0].toObject();
            if (const QString motivo = recusa(QLatin1String(t.caminho), o); !motivo.isEmpty()) {
                const QString campo = motivo.section('|', 0, 0), mensagem = motivo.section('|', 1);
                // The assistant's and the carrier's refusals name the error as one text.
                if (QLatin1String(t.caminho) == QLatin1String("ajudantes") || QLatin1String(t.caminho) == QLatin1String("transportadores"))
                    return Resposta{422, json(QJsonObject{{"error", mensagem}})};
                return erroLista(422, campo, mensagem);
            }
            const QString chave = valor(o, t.chave);
            // Registering a known key again returns its existing code and does not advance the
            // counter. On a fresh object a first vehicle gets 9001 and a trip after it 9002.
            const int codigo = cadastro.contains(chave) ? cadastro[chave] : ++proximo_;
            cadastro[chave] = codigo;
            return Resposta{200, json(QJsonObject{{t.codigo, codigo}})};
        }
        return Resposta{405, R"({"error":"Método não permitido"})"};
    }
    return Resposta{404, R"({"error":"Recurso inexistente"})"};
}

// Refuses in two stages. Errors of form stop at the first one with 422; after them, unknown
// registers and duplicates are gathered and returned together in mensagem with status 200. Expects
// m_ to be held by the caller.
Resposta FakeTrafegus::insereViagem(const QByteArray& corpo)
{
    const QJsonArray lista = QJsonDocument::fromJson(corpo).object().value("viagem").toArray();
    if (lista.size() != 1 || !lista[0].isObject()) return erroLista(422, "viagem", "Corpo inválido");
    const QJsonObject v = lista[0].toObject();
    // Takes 1500, 1500.5 and 1500.50, but not 1500,50 or 1500.505.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
    // Requires a numeric offset such as -03:00; a final Z or fractions of a second are refused.
    // Only the shape is tested, so month 13 passes.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    for (const char* c : {"viag_codigo_externo", "viag_ttra_codigo", "viag_pgpg_codigo", "documento_transportador", "viag_valor_carga",
                          "viag_previsao_inicio", "viag_previsao_fim", "coordenadas"})
        if (!texto(v, c)) return erroLista(422, c, "Campo obrigatório");
    if (!QStringList{"1", "2"}.contains(valor(v, "viag_ttra_codigo"))) return erroLista(422, "viag_ttra_codigo", "Tipo de transporte inválido");
    if (!decimal.match(valor(v, "viag_valor_carga")).hasMatch()) return erroLista(422, "viag_valor_carga", "Valor inválido");
    if (!iso.match(valor(v, "viag_previsao_inicio")).hasMatch() || !iso.match(valor(v, "viag_previsao_fim")).hasMatch())
        return erroLista(422, "viag_previsao_inicio", "Data inválida");
    // toArray turns a missing or wrongly typed locais into an empty array, so one test covers
    // these cases too.
    if (!v.value("origem").isObject() || !v.value("destino").isObject() || v.value("locais").toArray().isEmpty())
        return erroLista(422, "locais", "Origem, locais e destino obrigatórios");
    QJsonArray mensagens;
    // Adds a message rather than returning, so that one reply can name each unregistered vehicle,
    // driver and carrier of the trip.
    const auto conhece = [&](const char* tipo, const QString& chave, const QString& texto) {
        if (!cadastros_[tipo].contains(chave)) mensagens.append(texto.arg(chave));
    };
    const QJsonArray veiculos = v.value("veiculos").toArray(), motoristas = v.value("motoristas").toArray();
    if (veiculos.isEmpty()) mensagens.append(QStringLiteral("Viagem sem veículo"));
    if (motoristas.isEmpty()) mensagens.append(QStringLiteral("Viagem sem motorista"));
    for (const auto& x : veiculos) conhece("veiculos", x.toObject().value("placa").toString(), QStringLiteral("Veículo %1 não cadastrado"));
    // Inside a trip the driver's CPF is under cpf_moto, while the register takes it under
    // cpf_motorista.
    for (const auto& x : motoristas) conhece("motoristas", x.toObject().value("cpf_moto").toString(), QStringLiteral("Motorista %1 não cadastrado"));
    conhece("transportadores", valor(v, "documento_transportador"), QStringLiteral("Transportador %1 não cadastrado"));
    // A cancelled trip, status 2, does not block its external code, so the trip can be inserted
    // again after a cancellation.
    for (auto it = viagens_.cbegin(); it != viagens_.cend(); ++it)
        if (valor(*it, "viag_codigo_externo") == valor(v, "viag_codigo_externo") && status_.value(it.key()) != 2)
            mensagens.append(QStringLiteral("Já existe viagem para o código externo %1").arg(valor(v, "viag_codigo_externo")));
    if (!mensagens.isEmpty()) return Resposta{200, json(QJsonObject{{"mensagem", mensagens}})};
    // Reached only without messages, so a refused trip uses up no code. Both maps get the same
    // key: viagens_ feeds the duplicate search, status_ the status change.
    const int codigo = ++proximo_;
    viagens_[codigo] = v;
    status_[codigo] = 0;
    return Resposta{200, json(QJsonObject{{"cod_viagem", codigo}})};
}

}  // namespace fakes::trafegus
