#pragma once
// The integration console: the ERP tables norva_mat.integracao_api (one row per outside API:
// address, credentials, cached token), integracao_recurso (one row per operation: the path
// segment under the API's address, the time and summary of its last call) and
// integracao_log (one row per call). The clients find their endpoints and credentials here,
// never in code, and every call they make is written to the log by GravaLogIntegracao in
// the variant of its client. Secrets never reach the log: the credentials and tokens of the
// API row, and any JSON value under a secret's name, are masked first.

#include "platform/json/OrderedJson.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace integrations {

// ---- operation letters ----
// The first character of an operation text: I 0, U 1, G 2, D 3, anything else 4
// (compared case-sensitively).
int IndiceOperacao(const QString& Operacao);
// "INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH".
QString PalavraOperacao(int Indice);
// The webhook payload's operation name: "insert", "update" or "delete".
QString RetornaOperacao(const QString& Operacao);
// The log row's identificador: the word, or the name, a blank and the word.
QString Identificador(int Indice, const QString& Nome);

// ---- status classes ----
enum class VarianteLog { Webhook, Checkout, Monitoramento };
struct ClasseStatus {
    QString situacao;
    QString ultimaMensagem;   // empty: not written (999 of the trip-monitoring variant)
    int resolve = 1;
};
ClasseStatus ClassificaStatus(int Status, VarianteLog Variante);

// ---- the API row ----
struct DadosApi {
    bool encontrada = false;
    double id = 0;
    QString nome, url, usuario, senha, token;
    QDateTime validadeToken;   // invalid when null
    // The credentials and token: what the log must never show.
    QStringList segredos() const;
};
// One trailing "/" dropped.
QString SemBarraFinal(const QString& Url);
// By UPPER(nome) = the upper-cased name, exactly.
DadosApi LeApiPorNome(const QString& NomeApi);
DadosApi LeApiPorId(double IdApi);

// ---- the token cache ----
// A stored token is used while its validity lasts (a null validity has passed). A new one is
// stored with the validity its service gave, or two hours when it gave none; a failed token
// request stores nothing, so it never counts as a fresh token. A call refused with 401 on a
// stored token renews it once and is made once more; a second 401 fails with TextoTokenRecusado.
bool TokenVigente(const DadosApi& Api);
// The seconds of validity the token reply names ("expires_in", "expiresIn"), else two hours.
qint64 ValidadeToken(const platform::json::Object& Resposta);
void GuardaToken(double IdApi, const QString& Token, qint64 ValidadeSegundos);
QString TextoTokenRecusado();

// ---- lookups ----
// The resource's row under an API with an address, the API chosen by name pattern
// (upper(nome) LIKE '%NAME%') or by key.
bool RecursoHabilitado(const QString& NomeApi, const QString& NomeRecurso);
bool RecursoHabilitado(double IdApi, const QString& NomeRecurso);
// The resource's stored_procedure (the path segment), or the resource name when none.
QString RetornaNomeServico(const QString& NomeApi, const QString& NomeRecurso);
QString RetornaNomeServico(double IdApi, const QString& NomeRecurso);
// The nome_recurso whose stored_procedure is the service, or the service itself.
QString RetornaNomeRecurso(const QString& NomeApi, const QString& Servico);
// The next log id ("Sequence <name> não existe!" when the sequence is missing).
double RetornaSequencia(const QString& Sequencia);

// {"documento": ..., "operacao": ..., "id_integracao": <the id as a number>}
platform::json::Object RetornaHeadJson(const QString& ADocumento, const QString& AOperacao, const QString& Aid_integracao);

// {"errorCode": "404", "status": "Erro", "message": <text>}
QString RetornaJsonErro(const QString& Mensagem);

// The text with every known secret and every JSON value named like a secret (token,
// access_token, senha, password...) replaced by "****".
QString MascaraSegredos(const QString& Texto, const QStringList& Segredos);

// A moment of the local clock as the UTC text a service reads: the database's
// "YYYY-MM-DD HH24:MI:SS" text converted to UTC and marked " UTC"; a date alone is a calendar
// day and only gets the mark. Empty stays empty.
QString TextoUtc(const QString& TextoLocal);

// The date-time text the console's text columns hold (session format settings).
QString TextoDataHora(const QDateTime& Momento);

// ---- the call-log writer ----
struct ChamadaLog {
    int indiceOperacao = 0;
    QString nome;            // optional prefix of identificador
    QString retorno;         // the reply (or the error text that took its place)
    QString envio;           // the request body as sent
    QString chave;
    int status = 0;
    QString mensagemErro;    // webhook: written as mensagem_retorno when given
    QStringList segredos;
};
// Whose call is logged: the client's variant, and where its resource is found: by the API's
// name and the service path (webhook) or by the API's key and the resource's name.
struct OrigemLog {
    VarianteLog variante = VarianteLog::Webhook;
    QString api;        // webhook: the API's name
    double idApi = 0;   // checkout and trip monitoring: the API's key
    QString recurso;    // webhook: the service path; the others: the resource's name
};
// The one call-log writer of every console client: no resource, no row; one row per call with
// the texts masked. What differs by variant: the webhook's earlier pending rows of the same
// resource, identificador and key are chained to the new row; the trip monitoring's reply is
// cut to 2000 characters (mensagem_retorno: `mensagemErro` when given, else the cut reply), its
// moment is the pointer's text and a resolved call stamps the pointer (never "obterRotas");
// the webhook and checkout stamp the pointer and the last message after every call. A
// database failure raises, except for the checkout, whose logging never changes the call.
void GravaLogIntegracao(const OrigemLog& Origem, const ChamadaLog& Chamada);
// The pointer's text ("dd/mm/yyyy hh24:mi:ss") and back.
QString TextoPonteiro(const QDateTime& Momento);
QDateTime LePonteiro(const QString& Texto);

}  // namespace integrations
