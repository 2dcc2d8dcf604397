/*
 * Reads the APIs and resources configured in the norva_mat tables and writes the outcome of calls
 * back to them. A client can load its API row, check the stored token with TokenVigente, save a
 * renewed one with GuardaToken and translate a resource's name into its service path. After the
 * call it hands the status, the request and the reply to GravaLogIntegracao, which finds the
 * resource, classifies the status, inserts a log row with the secrets masked and then stamps the
 * resource. The functions keep no state between them except what is in the database.
 */
#include "integrations/IntegracaoConsole.h"

#include "framework/U_NORVA.h"
#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Query.h"
#include "platform/net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace integrations {

using platform::data::Query;

// The first letter alone decides, and its case counts: "I" and "INSERT" give 0, while "insert"
// gives 4. Empty text also gives 4, the index PalavraOperacao words as PATCH.
int IndiceOperacao(const QString& Operacao)
{
    const QChar c = Operacao.isEmpty() ? QChar() : Operacao.at(0);
    if (c == 'I') return 0;
    if (c == 'U') return 1;
    if (c == 'G') return 2;
    if (c == 'D') return 3;
    return 4;
}

QString PalavraOperacao(int Indice)
{
    switch (Indice) {
    case 0: return QStringLiteral("INCLUSÃO");
    case 1: return QStringLiteral("ALTERAÇÃO");
    case 2: return QStringLiteral("CONSULTA");
    case 3: return QStringLiteral("EXCLUSÃO");
    default: return QStringLiteral("PATCH");
    }
}

QString RetornaOperacao(const QString& Operacao)
{
    switch (IndiceOperacao(Operacao)) {
    case 0: return QStringLiteral("insert");
    case 3: return QStringLiteral("delete");
    // Queries and patches land here along with alterations, so "G" gives "update" too.
    default: return QStringLiteral("update");
    }
}

// "Pedido" with index 0 gives "Pedido INCLUSÃO". gravaLog matches earlier pending rows by this
// exact text, so if the wording changes, new calls no longer resolve the rows logged under the old
// one.
QString Identificador(int Indice, const QString& Nome)
{
    return Nome.isEmpty() ? PalavraOperacao(Indice) : Nome + ' ' + PalavraOperacao(Indice);
}

// The number that closes each result is the pending mark stored as resolve_integracao: 0 for the
// 2xx range, 1 for everything else. A status outside the ranges, such as 429, reaches the last
// line and is pending as well.
ClasseStatus ClassificaStatus(int Status, VarianteLog Variante)
{
    const QString pendencias = QStringLiteral("Integração com pendências");
    if (Status >= 200 && Status <= 299) return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), 0};
    if (Status >= 300 && Status <= 414) return {QStringLiteral("Integração Pendente (Cliente)"), pendencias, 1};
    if (Status >= 500 && Status <= 511) return {QStringLiteral("Integração Pendente (Servidor)"), pendencias, 1};
    // 10061 is no HTTP status but the Windows sockets code for a refused connection. Under
    // Monitoramento it goes on to the unknown class.
    if (Status == 10061 && Variante != VarianteLog::Monitoramento)
        return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"), 1};
    // The last message is left null because the policy of this variant does not write it to the
    // resource.
    if (Status == 999 && Variante == VarianteLog::Monitoramento) return {QStringLiteral("Integração Pendente (Falha)"), QString(), 1};
    return {QStringLiteral("ERRO DESCONHECIDO"), pendencias, 1};
}

QStringList DadosApi::segredos() const
{
    QStringList s;
    if (!senha.isEmpty()) s << senha;
    if (!token.isEmpty()) s << token;
    return s;
}

// Takes off one slash at most: "x/" becomes "x", and "x//" becomes "x/".
QString SemBarraFinal(const QString& Url)
{
    return Url.endsWith('/') ? Url.left(Url.size() - 1) : Url;
}

namespace {

// Opens a query whose conditions and parameters are already set, and reads its first row. When
// there is none, the caller gets a DadosApi that was never filled in and has to look at
// encontrada.
DadosApi leApi(Query& q)
{
    q.Open();
    DadosApi d;
    if (q.IsEmpty()) return d;
    d.encontrada = true;
    d.id = q.FieldByName("id_integracao_api").AsFloat();
    d.nome = q.FieldByName("nome").AsString();
    d.url = q.FieldByName("url").IsNull() ? QString() : SemBarraFinal(q.FieldByName("url").AsString());
    d.usuario = q.FieldByName("usuario").AsString().trimmed();
    d.senha = q.FieldByName("senha").AsString().trimmed();
    d.token = q.FieldByName("token").AsString().trimmed();
    // A null leaves the date invalid, which TokenVigente treats as an expired token.
    if (!q.FieldByName("validade_token").IsNull()) d.validadeToken = q.FieldByName("validade_token").AsDateTime();
    return d;
}

// Adds the select without a condition; each caller appends its own where before leApi opens the
// query. The trimmed columns are given their plain names again so that leApi can find them by
// field name.
void selecionaApi(Query& q)
{
    q.SQL.Add("select id_integracao_api, nome, url, trim(usuario) usuario, trim(senha) senha, trim(token) token,");
    q.SQL.Add("       validade_token");
    q.SQL.Add("  from norva_mat.integracao_api");
}

// The resource row under an API with an address; by name pattern or by key.
void selecionaRecurso(Query& q, const QString& campos, bool porNome)
{
    // campos becomes part of the SQL text, so it must be a fixed column list written in the code.
    // Values go through the parameters: nome_recurso as text, and api as text when porNome is true
    // or as a number when it is false.
    q.SQL.Add("select " + campos);
    q.SQL.Add("  from norva_mat.integracao_recurso r");
    q.SQL.Add("  join norva_mat.integracao_api a on a.id_integracao_api = r.id_integracao_api");
    q.SQL.Add(" where upper(r.nome_recurso) = upper(:nome_recurso)");
    // The API by its exact name: a longer name is another API, never this one's address.
    q.SQL.Add(porNome ? "   and upper(a.nome) = upper(:api)" : "   and a.id_integracao_api = :api");
    // A resource whose API has no address counts as absent: RecursoHabilitado answers false, and
    // RetornaNomeServico returns the name it was given.
    q.SQL.Add("   and a.url is not null");
    // The callers read the first row alone, so the order makes the lowest key win every time when
    // a name is repeated.
    q.SQL.Add(" order by r.id_integracao_recurso");
}

// The caller must have bound :api already. A missing row and a null procedure are treated alike:
// the resource's own name comes back.
QString servico(Query& q, const QString& recurso)
{
    q.ParamByName("nome_recurso").SetAsString(recurso);
    q.Open();
    if (q.IsEmpty() || q.FieldByName("stored_procedure").IsNull()) return recurso;
    return q.FieldByName("stored_procedure").AsString();
}

}  // namespace

DadosApi LeApiPorNome(const QString& NomeApi)
{
    Query q;
    selecionaApi(q);
    q.SQL.Add(" where upper(nome) = :nome_api");
    q.ParamByName("nome_api").SetAsString(NomeApi.toUpper());
    return leApi(q);
}

DadosApi LeApiPorId(double IdApi)
{
    Query q;
    selecionaApi(q);
    q.SQL.Add(" where id_integracao_api = :id_integracao_api");
    q.ParamByName("id_integracao_api").SetAsFloat(IdApi);
    return leApi(q);
}

// The comparison is strict, so at the very moment of expiry the token is already stale. A token
// without a valid expiry date is stale too.
bool TokenVigente(const DadosApi& Api)
{
    return !Api.token.isEmpty() && Api.validadeToken.isValid() && QDateTime::currentDateTime() < Api.validadeToken;
}

// Tries both spellings in turn and takes the first positive whole number of seconds: "3600" gives
// 3600. Zero, a negative number or other text is passed over, and when neither name yields a value
// the result is 7200.
qint64 ValidadeToken(const platform::json::Object& Resposta)
{
    constexpr qint64 kDuasHoras = 2 * 60 * 60;
    for (const char* nome : {"expires_in", "expiresIn"}) {
        bool ok = false;
        const qint64 s = Resposta.value(QString::fromLatin1(nome)).toText().trimmed().toLongLong(&ok);
        if (ok && s > 0) return s;
    }
    return kDuasHoras;
}

void GuardaToken(double IdApi, const QString& Token, qint64 ValidadeSegundos)
{
    Query u;
    u.SQL.Add("update norva_mat.integracao_api set token = :token, validade_token = :validade");
    u.SQL.Add(" where id_integracao_api = :id");
    u.ParamByName("token").SetAsString(Token);
    // Stores a moment, not a duration: 7200 seconds received at 10:00 become 12:00. It comes from
    // the same local clock that TokenVigente compares with.
    u.ParamByName("validade").SetAsDateTime(QDateTime::currentDateTime().addSecs(ValidadeSegundos));
    u.ParamByName("id").SetAsFloat(IdApi);
    u.ExecSQL();
}

QString TextoTokenRecusado()
{
    return QStringLiteral("O serviço recusou o token de autenticação (HTTP 401) mesmo depois de renová-lo. Verifique as "
                          "credenciais da API no console de integração.");
}

bool RecursoHabilitado(const QString& NomeApi, const QString& NomeRecurso)
{
    Query q;
    selecionaRecurso(q, QStringLiteral("r.id_integracao_recurso"), true);
    q.ParamByName("nome_recurso").SetAsString(NomeRecurso);
    q.ParamByName("api").SetAsString(NomeApi);
    q.Open();
    return !q.IsEmpty();
}

bool RecursoHabilitado(double IdApi, const QString& NomeRecurso)
{
    Query q;
    selecionaRecurso(q, QStringLiteral("r.id_integracao_recurso"), false);
    q.ParamByName("nome_recurso").SetAsString(NomeRecurso);
    q.ParamByName("api").SetAsFloat(IdApi);
    q.Open();
    return !q.IsEmpty();
}

QString RetornaNomeServico(const QString& NomeApi, const QString& NomeRecurso)
{
    Query q;
    selecionaRecurso(q, QStringLiteral("r.stored_procedure"), true);
    q.ParamByName("api").SetAsString(NomeApi);
    return servico(q, NomeRecurso);
}

QString RetornaNomeServico(double IdApi, const QString& NomeRecurso)
{
    Query q;
    selecionaRecurso(q, QStringLiteral("r.stored_procedure"), false);
    q.ParamByName("api").SetAsFloat(IdApi);
    return servico(q, NomeRecurso);
}

// The reverse of RetornaNomeServico, except that the API need not have an address. An unknown
// service comes back unchanged.
QString RetornaNomeRecurso(const QString& NomeApi, const QString& Servico)
{
    Query q;
    q.SQL.Add("select r.nome_recurso");
    q.SQL.Add("  from norva_mat.integracao_recurso r");
    q.SQL.Add("  join norva_mat.integracao_api a on a.id_integracao_api = r.id_integracao_api");
    q.SQL.Add(" where upper(r.stored_procedure) = upper(:servico)");
    q.SQL.Add("   and upper(a.nome) = upper(:api)");
    q.SQL.Add(" order by r.id_integracao_recurso");
    q.ParamByName("servico").SetAsString(Servico);
    q.ParamByName("api").SetAsString(NomeApi);
    q.Open();
    return q.IsEmpty() ? Servico : q.FieldByName("nome_recurso").AsString();
}

double RetornaSequencia(const QString& Sequencia) { return U_NORVA::ProximoValorSequencia(Sequencia); }

platform::json::Object RetornaHeadJson(const QString& ADocumento, const QString& AOperacao, const QString& Aid_integracao)
{
    platform::json::Object o;
    o.insert(QStringLiteral("documento"), ADocumento);
    o.insert(QStringLiteral("operacao"), AOperacao);
    // The id goes into the JSON as a number; text that is not a number becomes 0.
    o.insert(QStringLiteral("id_integracao"), Aid_integracao.toDouble());
    return o;
}

// QJsonDocument does the quoting, so quotes and line breaks in the message come out escaped. For
// the message abc the compact text has 11 bytes: skipping the first 5 and dropping the closing
// brace leaves the 5 of "abc" with its quotes.
QString RetornaJsonErro(const QString& Mensagem)
{
    // Built by hand: the pairs keep this order, which QJsonObject would sort.
    const QByteArray mensagem = QJsonDocument(QJsonObject{{"m", Mensagem}}).toJson(QJsonDocument::Compact);
    // {"m":"..."} -> the quoted value
    const QString valor = QString::fromUtf8(mensagem.mid(5, mensagem.size() - 6));
    return QStringLiteral("{\"errorCode\": \"404\", \"status\": \"Erro\", \"message\": ") + valor + '}';
}

// Works in two passes. The first replaces the known secrets wherever they occur; the second masks
// whatever stands under a telling field name or an authorization scheme, so a token that has just
// arrived in a reply is masked even though it is not in Segredos.
QString MascaraSegredos(const QString& Texto, const QStringList& Segredos)
{
    static const QString mascara = QStringLiteral("****");
    QString t = Texto;
    // A secret of one or two characters would mask every such digit of the text: those are
    // found by the name they are sent under (below), whatever their length or form.
    // Each secret also in the forms it travels in: percent-encoded in a URL or a form, and a
    // number stored with leading zeros as the number it is sent as.
    for (const QString& s : Segredos) {
        // 00123 is looked for as 00123 and then as 123. The full form has to come first, or the
        // zeros would be left standing before the mask. From 007 the short form is 7, which the
        // length test below leaves out.
        QStringList formas{s, QString::fromLatin1(platform::net::percentEncode(s))};
        static const QRegularExpression numero(QStringLiteral("^0+([0-9]+)$"));
        const auto m = numero.match(s);
        if (m.hasMatch()) formas << m.captured(1);
        for (const QString& f : formas)
            if (f.size() >= 3) t.replace(f, mascara);
    }
    // A pair as written, and a pair inside a JSON string's value (its quotes escaped).
    static const QString nomes =
        QStringLiteral("(?:access_token|refresh_token|id_token|token|senha|password|client_secret|secret|authorization)");
    // The value's pattern takes a backslash together with the character after it, so an escaped
    // quote does not end the match early: "senha":"a\"b" becomes "senha":"****".
    static const QRegularExpression chave(QStringLiteral("(\"") + nomes + QStringLiteral("\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chaveEscapada(
        QStringLiteral("(\\\\\"") + nomes + QStringLiteral("\\\\\"\\s*:\\s*\\\\\")(?:(?!\\\\\").)*"),
        QRegularExpression::CaseInsensitiveOption);
    // A pair whose value is a number or a bare word, and an XML element (SOAP) of that name.
    static const QRegularExpression chaveNumero(QStringLiteral("(\"") + nomes + QStringLiteral("\"\\s*:\\s*)(?![\\s\"])[^,}\\]\\s]+"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Accepts any namespace prefix and attributes, as in <a:token>abc</a:token>, where only abc is
    // replaced. The text must run straight up to a closing tag, so an element that holds other
    // elements is not touched.
    static const QRegularExpression elemento(QStringLiteral("(<(?:[A-Za-z_][\\w.-]*:)?") + nomes +
                                                 QStringLiteral("(?:\\s[^>]*)?>)[^<]*(?=</)"),
                                             QRegularExpression::CaseInsensitiveOption);
    t.replace(chave, QStringLiteral("\\1") + mascara);
    t.replace(chaveEscapada, QStringLiteral("\\1") + mascara);
    // Quoted values are excluded by the pattern, having been masked above. A number turns into
    // bare asterisks, so the masked text may no longer parse as JSON.
    t.replace(chaveNumero, QStringLiteral("\\1") + mascara);
    t.replace(elemento, QStringLiteral("\\1") + mascara);
    // A field of a form body or of a URL's query.
    static const QRegularExpression campo(QStringLiteral("((?:^|[?&\\s])") + nomes + QStringLiteral("=)[^&\\s\"]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    // client_secret=abc&x=1 becomes client_secret=****&x=1. The name must start the text or follow
    // a space, "?" or "&", so a field called mytoken is left alone.
    t.replace(campo, QStringLiteral("\\1") + mascara);
    // The scheme's word is kept and what follows it is masked. Basic needs at least four base64
    // characters after it, which spares a phrase like "Basic set"; Bearer takes any length.
    static const QRegularExpression cabecalho(QStringLiteral("(Basic\\s+(?=[A-Za-z0-9+/=]{4,})|Bearer\\s+)[A-Za-z0-9+/=._~-]+"),
                                              QRegularExpression::CaseInsensitiveOption);
    t.replace(cabecalho, QStringLiteral("\\1") + mascara);
    return t;
}

// Reads the text as local time and shifts it: in a zone three hours behind UTC, 12:00:00 becomes
// 15:00:00 UTC. Blank text gives an empty result, without the suffix.
QString TextoUtc(const QString& TextoLocal)
{
    const QString t = TextoLocal.trimmed();
    if (t.isEmpty()) return {};
    const QDateTime local = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid()) return t + QStringLiteral(" UTC");
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

// Follows the session's format settings, so the same moment can read differently under other
// settings. TextoPonteiro is the one with a fixed form.
QString TextoDataHora(const QDateTime& Momento)
{
    const auto& f = platform::data::formatSettings();
    return platform::data::formatDateTime(f.shortDateFormat + ' ' + f.longTimeFormat, platform::data::DateTime::fromQDateTime(Momento));
}

namespace {

void atualizaRecurso(double idRecurso, const QString& agora, const QString& ultimaMensagem)
{
    Query q;
    q.SQL.Add("update norva_mat.integracao_recurso");
    q.SQL.Add("   set ponteiro_integracao = :ponteiro, ultima_mensagem = :ultima_mensagem");
    q.SQL.Add(" where id_integracao_recurso = :id");
    q.ParamByName("ponteiro").SetAsString(agora);
    q.ParamByName("ultima_mensagem").SetAsString(ultimaMensagem);
    q.ParamByName("id").SetAsFloat(idRecurso);
    q.ExecSQL();
}

// The request, the reply and the message all pass through MascaraSegredos here, on their way into
// the row, so gravaLog can hand them over as they came.
void insereLog(double id, double idRecurso, const QString& agora, const QString& identificador, const ChamadaLog& c,
               const ClasseStatus& classe, const QString* envio, const QString* retorno, const QString* mensagem)
{
    Query q;
    q.SQL.Add("insert into norva_mat.integracao_log (id_integracao_log, id_integracao_recurso, timestamp_log,");
    q.SQL.Add("       identificador, chave, situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao)");
    q.SQL.Add("values (:id, :recurso, :momento, :identificador, :chave, :situacao, :envio, :retorno, :mensagem, :resolve)");
    q.ParamByName("id").SetAsFloat(id);
    q.ParamByName("recurso").SetAsFloat(idRecurso);
    q.ParamByName("momento").SetAsString(agora);
    q.ParamByName("identificador").SetAsString(identificador);
    q.ParamByName("chave").SetAsString(c.chave);
    q.ParamByName("situacao").SetAsString(classe.situacao);
    // A null pointer stores SQL null; a pointer to an empty string still binds a text.
    auto texto = [&](const char* nome, const QString* v) {
        if (v) q.ParamByName(nome).SetAsString(MascaraSegredos(*v, c.segredos));
        else q.ParamByName(nome).Clear();
    };
    texto("envio", envio);
    texto("retorno", retorno);
    texto("mensagem", mensagem);
    q.ParamByName("resolve").SetAsInteger(classe.resolve);
    q.ExecSQL();
}

}  // namespace

// LePonteiro parses this same pattern, so the two have to change together. It gives an invalid
// date for text in any other form, which its caller must test for.
QString TextoPonteiro(const QDateTime& Momento) { return Momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

QDateTime LePonteiro(const QString& Texto)
{
    return QDateTime::fromString(Texto.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

namespace {

// What sets each client's log rows apart.
struct PoliticaLog {
    bool encadeia;             // earlier pending rows of the same call resolved by the new one
    int corteRetorno;          // the reply cut to this many characters (0: whole)
    bool ponteiroSoNoSucesso;  // the resource's pointer stamped only by a resolved call
    bool ultimaMensagem;       // the resource's last message written
    bool horaDoPonteiro;       // the row's moment in the pointer's text, else the session's
};

// The values are positional and follow the order of the fields in PoliticaLog, so a field added in
// the middle shifts the meaning of every row here.
PoliticaLog politica(VarianteLog v)
{
    switch (v) {
    case VarianteLog::Webhook: return {true, 0, false, true, false};
    case VarianteLog::Checkout: return {false, 0, false, true, false};
    case VarianteLog::Monitoramento: return {false, 2000, true, false, true};
    }
    // A variant with no case of its own gets all false and zero: the whole reply is logged, no
    // earlier rows are resolved, and the pointer is stamped after every call, in the session's
    // format.
    return {};
}

void gravaLog(const OrigemLog& Origem, const ChamadaLog& Chamada)
{
    const PoliticaLog p = politica(Origem.variante);
    double idRecurso = 0;
    {
        // The webhook's resource by its API's name and its service path (also when the API lacks
        // its address: that call is logged too); the others' by the API's key and the resource's name.
        Query q;
        q.SQL.Add("select r.id_integracao_recurso from norva_mat.integracao_recurso r");
        q.SQL.Add("  join norva_mat.integracao_api a on a.id_integracao_api = r.id_integracao_api");
        if (Origem.variante == VarianteLog::Webhook) {
            q.SQL.Add(" where upper(a.nome) = upper(:api) and upper(r.stored_procedure) = upper(:recurso)");
            q.ParamByName("api").SetAsString(Origem.api);
        } else {
            q.SQL.Add(" where upper(r.nome_recurso) = upper(:recurso) and a.id_integracao_api = :api");
            q.ParamByName("api").SetAsFloat(Origem.idApi);
        }
        q.SQL.Add(" order by r.id_integracao_recurso");
        q.ParamByName("recurso").SetAsString(Origem.recurso);
        q.Open();
        // No resource, no log.
        if (q.IsEmpty()) return;
        idRecurso = q.FieldByName("id_integracao_recurso").AsFloat();
    }
    const ClasseStatus classe = ClassificaStatus(Chamada.status, Origem.variante);
    const QString identificador = Identificador(Chamada.indiceOperacao, Chamada.nome);
    // Drawn before anything is written, because the earlier pending rows are pointed at this id
    // before its own row is inserted.
    const double id = RetornaSequencia(QStringLiteral("norva_mat.sq_integracao_log"));
    const QDateTime agora = QDateTime::currentDateTime();
    const QString momento = p.horaDoPonteiro ? TextoPonteiro(agora) : TextoDataHora(agora);
    // Zero has to be tested for: left(0) would give an empty text, not the whole reply.
    const QString retorno = p.corteRetorno ? Chamada.retorno.left(p.corteRetorno) : Chamada.retorno;
    // Under Monitoramento an empty message that is not null is kept as the message. The other
    // variants take an empty one as absent and log the reply in its place.
    const bool comMensagem = Origem.variante == VarianteLog::Monitoramento ? !Chamada.mensagemErro.isNull() : !Chamada.mensagemErro.isEmpty();
    const QString mensagem = comMensagem ? Chamada.mensagemErro : retorno;

    // If rows 10 and 12 are pending for the same resource, identifier and key, new row 15 settles
    // both and they point to it. This happens whatever the new status is: when row 15 fails too,
    // it alone stays pending and stands for the whole series.
    if (p.encadeia) {
        Query pendentes;
        pendentes.SQL.Add("update norva_mat.integracao_log");
        pendentes.SQL.Add("   set id_resolve_integracao = :novo, resolve_integracao = 0");
        pendentes.SQL.Add(" where id_integracao_recurso = :recurso and id_integracao_log < :novo");
        pendentes.SQL.Add("   and identificador = :identificador and chave = :chave and resolve_integracao = 1");
        pendentes.ParamByName("novo").SetAsFloat(id);
        pendentes.ParamByName("recurso").SetAsFloat(idRecurso);
        pendentes.ParamByName("identificador").SetAsString(identificador);
        pendentes.ParamByName("chave").SetAsString(Chamada.chave);
        pendentes.ExecSQL();
    }
    insereLog(id, idRecurso, momento, identificador, Chamada, classe, &Chamada.envio, &retorno, &mensagem);

    // The pointer tells when the resource last answered (the trip login's token is judged fresh
    // by it, so there a failed call leaves it where it was); the console shows the last call's
    // outcome: a success after failures is a success.
    if (Origem.variante == VarianteLog::Monitoramento && Origem.recurso.compare(QLatin1String("obterRotas"), Qt::CaseInsensitive) == 0)
        return;
    // resolve is 0 for a 2xx status alone, so a failed call under this policy ends here, with its
    // log row already written.
    if (p.ponteiroSoNoSucesso && classe.resolve != 0) return;
    if (p.ultimaMensagem) {
        // The pointer gets the same text as the log row's moment, so the two can be matched.
        atualizaRecurso(idRecurso, momento, classe.ultimaMensagem);
        return;
    }
    // Reached when the policy writes no last message: the pointer moves and the resource's earlier
    // message stays as it was.
    Query u;
    u.SQL.Add("update norva_mat.integracao_recurso set ponteiro_integracao = :ponteiro where id_integracao_recurso = :id");
    u.ParamByName("ponteiro").SetAsString(momento);
    u.ParamByName("id").SetAsFloat(idRecurso);
    u.ExecSQL();
}

}  // namespace

void GravaLogIntegracao(const OrigemLog& Origem, const ChamadaLog& Chamada)
{
    // For the other variants a database error while logging goes on to the caller, who must be
    // ready for it even when the service call itself succeeded.
    if (Origem.variante != VarianteLog::Checkout) return gravaLog(Origem, Chamada);
    try {
        gravaLog(Origem, Chamada);
    } catch (...) {
        // Logging never changes the outcome of a payment call.
    }
}

}  // namespace integrations
