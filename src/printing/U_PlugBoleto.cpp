/*
 * Registers receivable titles as boletos with the PlugBoleto service and later fetches their PDFs
 * into the database. IncluiBoletos builds one JSON object per title, reserves the title, posts the
 * object and links the returned id to the row. ImprimeBoletos works on titles that already have
 * that id: it looks the boleto up, requests the printing, polls for the PDF and stores it. Both go
 * through ClientePlugBoleto, which holds the credentials and turns a status outside 2xx into
 * ErroStatusPlugBoleto, and both leave a history record of the exchange. The reply readers and
 * body builders between them hold no state, but the builders depend on the dataset's cursor.
 */
#include "printing/U_PlugBoleto.h"

#include "printing/FMXUtils.h"
#include "printing/UDeDadosParaJSON.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/json/OrderedJson.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QSettings>
#include <QThread>
#include <QUrl>

namespace printing {

namespace data = platform::data;
namespace json = platform::json;
namespace net = platform::net;
namespace ui = platform::ui;

namespace {

QString ajuste(const char* ambiente, const char* chave)
{
    // An environment variable wins over the settings file as soon as it is set, even to an empty
    // text. The file is the one NORVA_SETTINGS_FILE names, or norva.ini beside the executable, and
    // the key is read from its PlugBoleto group.
    if (qEnvironmentVariableIsSet(ambiente)) return qEnvironmentVariable(ambiente).trimmed();
    QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    if (arquivo.isEmpty()) arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
    const QSettings s(arquivo, QSettings::IniFormat);
    return s.value(QStringLiteral("PlugBoleto/") + QLatin1String(chave)).toString().trimmed();
}

// Falls back to the default when the setting is missing, is not a whole number or is negative; "0"
// is accepted as zero. The number of PDF tries is read through here too, so the result is not
// necessarily a time.
int milissegundos(const char* ambiente, const char* chave, int padrao)
{
    bool ok = false;
    const int v = ajuste(ambiente, chave).toInt(&ok);
    return ok && v >= 0 ? v : padrao;
}

// Gives the address without one trailing slash, because the callers append paths that begin with
// "/". A missing address raises an error here rather than sending a request to a bare path.
QString base(const char* ambiente, const char* chave)
{
    const QString b = ajuste(ambiente, chave);
    if (b.isEmpty())
        throw data::DataError(QStringLiteral("O endereço do serviço de registro de boletos não está configurado (%1).")
                                  .arg(QLatin1String(chave)));
    return b.endsWith(QLatin1Char('/')) ? b.chopped(1) : b;
}

// A column the dataset doesn't have reads as empty text, so queries that leave out an optional
// column still work.
QString campoTexto(data::DataSet& ds, const char* nome)
{
    const data::Field* f = ds.FindField(QLatin1String(nome));
    return f ? f->AsString() : QString();
}

// The member at a path of objects, array indexes as numbers; null when any step is missing.
json::Value caminho(const json::Value& raiz, std::initializer_list<std::variant<const char*, int>> passos)
{
    json::Value v = raiz;
    for (const auto& p : passos) {
        if (std::holds_alternative<int>(p)) {
            const int i = std::get<int>(p);
            // An index past the end counts as a missing step: asking for element 0 of an empty
            // list yields null, not an error.
            if (!v.isArray() || i >= v.array().size()) return {};
            v = v.array().items().at(i);
        } else {
            if (!v.isObject()) return {};
            const json::Value* m = v.object().find(QString::fromLatin1(std::get<const char*>(p)));
            if (!m) return {};
            v = *m;
        }
    }
    return v;
}

// Accepts only a JSON object at the top level. A list or malformed text raises an error that
// quotes at most the first 200 characters of the reply.
json::Value objetoDe(const QString& texto)
{
    const std::optional<json::Object> o = json::parseObject(texto.toUtf8());
    if (!o) throw data::DataError(QStringLiteral("Resposta inválida do serviço de registro de boletos: ") + texto.left(200));
    return json::Value(*o);
}

// Texts go to the service in the system's one-byte code page.
QByteArray ansi(const QString& texto) { return texto.toLatin1(); }

// A one-row lookup on the title, its first column as text; empty when none or on error.
QString consultaTitulo(const QString& sql, double titulo)
{
    try {
        data::Query q;
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(titulo);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    } catch (const std::exception&) {
        return QString();
    }
}

// Fills the markers of a title's note from the database or from the title's current row. It has to
// run before the text is cut into message lines, because a value can be longer or shorter than its
// marker.
QString substituiMarcas(QString texto, data::DataSet& titulos)
{
    const double titulo = titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
    // The value is asked for only when the marker occurs, so a note without markers costs no
    // query. One value replaces all occurrences of its marker.
    const auto troca = [&texto](const char* marca, const std::function<QString()>& valor) {
        if (!texto.contains(QLatin1String(marca))) return;
        try {
            texto.replace(QLatin1String(marca), valor());
        } catch (const std::exception&) {
            // A failed lookup leaves the marker as it stood.
        }
    };
    troca("<numero nota>", [&] {
        return consultaTitulo(QStringLiteral("SELECT NS.NOTA_SAIDA FROM NORVA_MAT.NOTA_SAIDA NS JOIN "
                                             "NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_NOTA_SAIDA = "
                                             "NS.SEQUENCIAL_NOTA_SAIDA WHERE RT.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                              titulo);
    });
    troca("<numero pedido>", [&] {
        return consultaTitulo(QStringLiteral("SELECT /*PRG# 9070*/ P.NUMERO_PEDIDO FROM NORVA_VEN.PEDIDO P JOIN "
                                             "NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_PEDIDO = "
                                             "P.SEQUENCIAL_PEDIDO WHERE RT.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                              titulo);
    });
    troca("<codigo cliente>", [&] {
        return consultaTitulo(QStringLiteral("SELECT CODIGO_CLIENTE FROM NORVA_FIN.TITULO_RECEBER WHERE "
                                             "SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                              titulo);
    });
    troca("<codigo agente>", [&] {
        return consultaTitulo(QStringLiteral("SELECT CODIGO_REPRESENTANTE FROM NORVA_FIN.TITULO_RECEBER WHERE "
                                             "SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                              titulo);
    });
    const auto numero = [&titulos](const char* c) {
        const data::Field* f = titulos.FindField(QLatin1String(c));
        // The throw is caught in troca, so a marker whose column the dataset lacks stays in the
        // text.
        if (!f) throw data::DataError(std::string("sem ") + c);
        return f->AsFloat();
    };
    troca("<valor abatimento>", [&] {
        const double v = numero("DESCONTO_ABATIMENTO");
        // The whole phrase belongs to the marker: with no rebate the marker disappears instead of
        // leaving a sentence about R$0,00.
        return v > 0 ? QStringLiteral(" Conceder Abatimento de R$") + data::formatFloat(QStringLiteral(",0.00"), v) +
                           QStringLiteral(" sobre o Valor do Título")
                     : QString();
    });
    troca("<valor_multa>", [&] { return data::formatFloat(QStringLiteral("####0.00"), numero("VALOR_MULTA")); });
    troca("<dias protesto>", [&] {
        const double d = numero("DIAS_PROTESTO");
        return d > 0 ? QStringLiteral("Sujeito a Protesto após ") + data::Value(d).toString() + QStringLiteral(" dias do Vencimento")
                     : QString();
    });
    return texto;
}

// Cuts the note into sentences at each period and stores up to eight as TituloMensagem01 to
// TituloMensagem08. "Pagar no banco. Sujeito a juros. Obrigado" gives two messages; the last word
// has no period after it and is dropped. An empty note adds no member.
void mensagens(QString texto, json::Object& objeto)
{
    if (texto.trimmed().isEmpty()) return;
    texto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    for (int i = 1; i <= 8; ++i) {
        const qsizetype p = texto.indexOf(QLatin1Char('.'));
        if (p < 0) break;
        // A sentence is cut to 70 characters with its period counted. The excess is not carried
        // into the next message, since the next line removes the whole sentence.
        const QString linha = TFMXUtils::RemoveAcento(texto.left(p + 1).trimmed().left(70));
        texto.remove(0, p + 1);
        if (!linha.isEmpty()) objeto.insert(QStringLiteral("TituloMensagem%1").arg(i, 2, 10, QLatin1Char('0')), linha);
    }
}

}  // namespace

// ---- Addresses ---------------------------------------------------------------------------

QString TServicosPlugBoleto::api() const
{
    // The address is looked up at each call from the current environment flag, so setProducao must
    // be called before an address is asked for.
    return producao() ? base("NORVA_PLUGBOLETO_API_PRODUCAO", "ApiProducao")
                      : base("NORVA_PLUGBOLETO_API_HOMOLOGACAO", "ApiHomologacao");
}
QString TServicosPlugBoleto::impressao() const
{
    return producao() ? base("NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO", "ImpressaoProducao")
                      : base("NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO", "ImpressaoHomologacao");
}
QString TServicosPlugBoleto::IncluiServicoBoleto() const { return api() + QStringLiteral("/api/v1/boletos/lote"); }
QString TServicosPlugBoleto::ConsultaBoleto() const { return api() + QStringLiteral("/api/v1/boletos"); }
QString TServicosPlugBoleto::SolicitandoPDF() const { return api() + QStringLiteral("/api/v1/boletos/impressao/lote"); }
// The one address on the printing host, and the one that ends in a slash: the protocol is appended
// as its last segment.
QString TServicosPlugBoleto::ProtocoloPDF() const { return impressao() + QStringLiteral("/api/v1/boletos/impressao/lote/"); }
QString TServicosPlugBoleto::DescartaServicoBoleto() const { return api() + QStringLiteral("/api/v1/boletos/descarta/lote"); }

// ---- HTTP ------------------------------------------------------------------------------

ErroStatusPlugBoleto::ErroStatusPlugBoleto(long status, QByteArray corpo)
    : std::runtime_error("HTTP/1.1 " + std::to_string(status)), status_(status), corpo_(std::move(corpo))
{
}

// Checks the credentials and the beneficiary up front, so a client that exists can send. The CNPJ
// is taken from the row current at this moment and stays in the headers for all requests of this
// client; titles of another beneficiary need a client of their own.
ClientePlugBoleto::ClientePlugBoleto(data::DataSet& dados)
{
    const QString cnpj = ajuste("NORVA_PLUGBOLETO_CNPJ_SH", "CnpjSoftwareHouse");
    const QString token = ajuste("NORVA_PLUGBOLETO_TOKEN_SH", "TokenSoftwareHouse");
    if (cnpj.isEmpty() || token.isEmpty())
        throw data::DataError(QStringLiteral("As credenciais do serviço de registro de boletos não estão configuradas."));
    // The beneficiary is the dataset's own: never a CNPJ of someone else's.
    const data::Field* cedente = dados.FindField(QStringLiteral("CNPJ"));
    const QString cnpjCedente = cedente ? cedente->AsString().trimmed() : QString();
    if (cnpjCedente.isEmpty())
        throw data::DataError(QStringLiteral("O CNPJ do beneficiário não foi informado para o serviço de registro de boletos."));
    token_ = token;
    cabecalhos_ << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))
                << qMakePair(QByteArray("cnpj-sh"), cnpj.toLatin1())
                << qMakePair(QByteArray("token-sh"), token.toLatin1())
                << qMakePair(QByteArray("cnpj-cedente"), cnpjCedente.toLatin1());
}

// Sends one request and returns the body of a 2xx reply. Another status is thrown together with
// its body, so that callers can tell a refusal by the service from a failure to reach it and can
// record what was answered.
QByteArray ClientePlugBoleto::envia(const QByteArray& metodo, const QString& url, const QByteArray& corpo)
{
    net::HttpRequest r;
    r.method = metodo;
    r.url = url;
    r.headers = cabecalhos_;
    r.body = corpo;
    r.timeoutMs = milissegundos("NORVA_PLUGBOLETO_TEMPO_LIMITE", "TempoLimite", 30000);
    // Connecting gets at most ten seconds and never more than the whole request: a limit of 30000
    // gives 10000, a limit of 5000 gives 5000.
    r.connectTimeoutMs = std::min(r.timeoutMs, 10000);
    r.tls.verifyPeer = true;
    r.tls.caBundle = ajuste("NORVA_PLUGBOLETO_CA_BUNDLE", "CaBundle");
    const net::HttpResponse resposta = http_.send(r);
    if (resposta.status < 200 || resposta.status > 299) throw ErroStatusPlugBoleto(resposta.status, resposta.body);
    return resposta.body;
}

QByteArray ClientePlugBoleto::Get(const QString& url) { return envia("GET", url, {}); }
QByteArray ClientePlugBoleto::Post(const QString& url, const QString& corpo) { return envia("POST", url, ansi(corpo)); }

std::unique_ptr<ClientePlugBoleto> CriaClienteHTTPBoleto(data::DataSet& dados) { return std::make_unique<ClientePlugBoleto>(dados); }

int PausaInclusaoPlugBoleto() { return milissegundos("NORVA_PLUGBOLETO_PAUSA_INCLUSAO", "PausaInclusao", 150); }

// ---- Replies -------------------------------------------------------------------------------

RespostaInclusao LeRespostaInclusao(const QByteArray& corpo)
{
    // A reply that isn't a JSON object raises an error here; a refusal by the service is not an
    // error but a result with sucesso false.
    const json::Value resposta = objetoDe(TFMXUtils::ReplaceHexToString(QString::fromUtf8(corpo)));
    RespostaInclusao r;
    const json::Value sucesso = caminho(resposta, {"_dados", "_sucesso"});
    // The presence of the success list is not enough: an empty one falls through to the failure
    // branch. Only the first entry is read, which fits because IncluiBoletos posts one title at a
    // time.
    if (sucesso.isArray() && !sucesso.array().isEmpty()) {
        r.sucesso = true;
        r.id = caminho(sucesso, {0, "idintegracao"}).toText();
        return r;
    }
    // A refusal can still name an id. It is handed on so that the caller can link the title to
    // that boleto; a missing path is read as null.
    r.id = caminho(resposta, {"_dados", "_falha", 0, "_dados", "idintegracao"}).toText();
    // The error member is kept as JSON text whatever its shape, and the braces are removed to make
    // it readable in a message.
    r.erro = TFMXUtils::ReplaceHexToString(QString::fromUtf8(caminho(resposta, {"_dados", "_falha", 0, "_erro", "erros"}).toJson()));
    r.erro.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return r;
}

// Separates two cases: a reply without "_dados" raises an error, while a "_dados" that is empty or
// not a list returns encontrado false. The status is put in upper case so that comparisons needn't
// care how the service writes it.
RespostaConsulta LeRespostaConsulta(const QByteArray& corpo)
{
    const json::Value resposta = objetoDe(QString::fromUtf8(corpo));
    if (!resposta.object().contains(QStringLiteral("_dados")))
        throw data::DataError(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    const json::Value dados = caminho(resposta, {"_dados"});
    RespostaConsulta r;
    if (!dados.isArray() || dados.array().isEmpty()) return r;
    r.encontrado = true;
    r.situacao = caminho(dados, {0, "situacao"}).toText().toUpper();
    r.motivo = caminho(dados, {0, "motivo"}).toText();
    return r;
}

RespostaImpressao LeRespostaImpressao(const QByteArray& corpo)
{
    const QString texto = QString::fromUtf8(corpo);
    RespostaImpressao r;
    // Both words are searched in the raw text, in upper case and at any depth, so they count
    // wherever the reply carries them.
    r.falha = texto.contains(QLatin1String("FALHA"));
    r.processando = texto.contains(QLatin1String("PROCESSANDO"));
    const json::Value resposta = objetoDe(texto);
    // The text was parsed just before, so even a failure reply must be a JSON object. It needs no
    // "_dados", though, and comes back without a protocol.
    if (r.falha) return r;
    if (!resposta.object().contains(QStringLiteral("_dados")))
        throw data::DataError(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    r.protocolo = caminho(resposta, {"_dados", "protocolo"}).toText();
    return r;
}

// A 2xx reply to the PDF request may hold something other than the document, so the body's opening
// bytes decide and not the status.
bool CorpoEPdf(const QByteArray& corpo) { return corpo.startsWith("%PDF-"); }

// Makes a value usable as exactly one part of an address: "a/b?c" becomes "a%2Fb%3Fc".
// Percent-encoding leaves dots alone, so "." and "..", which would move through the path, are
// refused, as is an empty value.
QString SegmentoUrl(const QString& valor)
{
    const QString v = valor.trimmed();
    if (v.isEmpty() || v == QLatin1String(".") || v == QLatin1String(".."))
        throw data::DataError(QStringLiteral("Resposta inválida do serviço de registro de boletos: identificador \"%1\"").arg(valor));
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

// An empty secret must be skipped: replacing an empty string in a QString would insert the mask
// around each character.
QString MascaraSegredo(QString texto, const QString& segredo)
{
    if (!segredo.isEmpty()) texto.replace(segredo, QStringLiteral("****"));
    return texto;
}

// ---- Bodies --------------------------------------------------------------------------------

QString MontaJsonBoleto(data::DataSet& titulos, data::DataSet& observacao)
{
    // The list gets one object per row, in row order, with no row left out. IncluiBoletos pairs
    // objects and rows by position, so a filter added here would send one title's data under
    // another's key. The loop leaves the cursor at the end.
    json::Array lista;
    for (titulos.First(); !titulos.Eof(); titulos.Next()) {
        json::Object o;
        EscreveTabelaJSON(TabelaBoleto(), titulos, o);
        // Closing and opening again makes the notes query run anew for each title; left open, it
        // would keep the rows of an earlier one.
        observacao.Close();
        observacao.Open();
        const data::Field* obs = observacao.FindField(QStringLiteral("OBSERVACAO_BOLETO"));
        const QString texto = obs && !observacao.IsEmpty() ? obs->AsString() : QString();
        mensagens(substituiMarcas(texto, titulos), o);
        lista.append(o);
    }
    return QString::fromUtf8(lista.toJson());
}

// Describes the title on the current row only and doesn't move the cursor, so it can be called
// inside a loop over the same dataset.
QString MontaJsonImpressao(data::DataSet& titulos, const QString& idIntegracao)
{
    json::Object o;
    EscreveTabelaJSON(TabelaImpressao(), titulos, o);
    json::Array boletos;
    boletos.append(idIntegracao);
    o.insert(QStringLiteral("Boletos"), boletos);
    return QString::fromUtf8(o.toJson());
}

// ---- Database ----------------------------------------------------------------------------

void GravaHistoricoPlugBoleto(const tLogBoleto& log, double sequencialTitulo)
{
    try {
        data::Query q;
        q.SQL.Add(QStringLiteral("begin"));
        q.SQL.Add(QStringLiteral("  norva_fin.pkg_historico_plugboleto.inserir_log(p_sequencial_titulo_receber => "
                                 ":p_sequencial_titulo_receber, p_json => :p_json, p_json_retorno => :p_json_retorno,"));
        q.SQL.Add(QStringLiteral("    p_resultado => :p_resultado, p_mensagem => :p_mensagem);"));
        q.SQL.Add(QStringLiteral("end;"));
        q.ParamByName(QStringLiteral("p_sequencial_titulo_receber")).SetAsFloat(sequencialTitulo);
        q.ParamByName(QStringLiteral("p_json")).SetAsString(log.json_envio);
        q.ParamByName(QStringLiteral("p_json_retorno")).SetAsString(log.json_retorno);
        q.ParamByName(QStringLiteral("p_resultado")).SetAsString(log.resultado);
        q.ParamByName(QStringLiteral("p_mensagem")).SetAsString(log.mensagem);
        q.ExecSQL();
    } catch (const std::exception&) {
        // The history is a record of the exchange; failing to write it never stops a run.
    }
}

// Sets the id and clears the reservation in a single update, so the title goes straight from
// reserved to linked and is at no moment free for another run.
void AtualizaIntegracaoTitulo(const QString& idIntegracao, int sequencialTitulo, const QString& tipoRemessa)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID_INTEGRACAO,"));
    q.SQL.Add(QStringLiteral("       TIPO_REMESSA = :TIPO_REMESSA, RESERVA_PLUGBOLETO = NULL"));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    q.ParamByName(QStringLiteral("ID_INTEGRACAO")).SetAsString(idIntegracao);
    q.ParamByName(QStringLiteral("TIPO_REMESSA")).SetAsString(tipoRemessa);
    q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsInteger(sequencialTitulo);
    q.ExecSQL();
}

bool ReservaTituloRegistro(double sequencialTitulo)
{
    // Whoever marks the free title registers it: a second clerk's run finds it taken. A mark
    // older than the setting is of a run that stopped; the service refuses a boleto it holds
    // again, naming it, so taking such a title over sends nothing twice.
    const int reservaMs = std::max(0, milissegundos("NORVA_PLUGBOLETO_RESERVA", "Reserva", 600000));
    data::Query q;
    q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET RESERVA_PLUGBOLETO = SYSDATE"));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SQ AND ID_INTEGRACAO_PLUGBOLETO IS NULL"));
    q.SQL.Add(QStringLiteral("   AND (RESERVA_PLUGBOLETO IS NULL OR RESERVA_PLUGBOLETO <= SYSDATE - :DIAS)"));
    q.ParamByName(QStringLiteral("SQ")).SetAsFloat(sequencialTitulo);
    q.ParamByName(QStringLiteral("DIAS")).SetAsFloat(reservaMs / 86400000.0);
    q.ExecSQL();
    // The test and the mark are one statement, so the row count is the answer. Zero rows means the
    // title is linked already, holds a recent mark or doesn't exist.
    return q.RowsAffected() == 1;
}

// After a link the mark is already null, so no row matches and the call changes nothing. That lets
// IncluiBoletos call it at the end of each reserved title, whatever the outcome.
void LiberaTituloRegistro(double sequencialTitulo)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET RESERVA_PLUGBOLETO = NULL"));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SQ AND RESERVA_PLUGBOLETO IS NOT NULL"));
    q.ParamByName(QStringLiteral("SQ")).SetAsFloat(sequencialTitulo);
    q.ExecSQL();
}

QString TipoRemessaConta(double contaCorrente)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT TIPO_REMESSA FROM NORVA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :SQ"));
    q.ParamByName(QStringLiteral("SQ")).SetAsFloat(contaCorrente);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("TIPO_REMESSA")).AsString();
}

// True when no PDF row is stored for the title; it says nothing about registration with the
// service. A COUNT returns one row even for no matches, hence no test for an empty result.
bool BoletoSemRegistro(double sequencialTitulo)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT COUNT(SEQUENCIAL_TITULO_RECEBER) QTDE FROM NORVA_FIN.TITULO_RECEBER_BOLETO"));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :PARAMETRO"));
    q.ParamByName(QStringLiteral("PARAMETRO")).SetAsFloat(sequencialTitulo);
    q.Open();
    return q.FieldByName(QStringLiteral("QTDE")).AsString() == QLatin1String("0");
}

// Inserts a new row on each call, without looking for an earlier one. A failed insert is shown to
// the user and goes no further, so callers carry on as after a successful one.
void GravaBoletoTitulo(const TDadosBoleto& dados, const QString& origem, const QString& justificativa)
{
    QString codigo, just;
    if (origem == QLatin1String("FINANCEIRO")) codigo = QStringLiteral("M");
    else if (origem == QLatin1String("GESTAO_VENDAS")) codigo = QStringLiteral("A");
    // The justification is kept only for the two origins that have a code; for another origin both
    // columns are bound as empty text.
    if (!codigo.isEmpty()) just = justificativa;
    try {
        data::Query q;
        q.SQL.Add(QStringLiteral("INSERT INTO NORVA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,"));
        q.SQL.Add(QStringLiteral("       NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)"));
        q.SQL.Add(QStringLiteral("VALUES (NORVA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO,"));
        q.SQL.Add(QStringLiteral("       :BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :JUSTIFICATIVA)"));
        q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(dados.sequencialTitulo);
        q.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(dados.nomeArquivo);
        q.ParamByName(QStringLiteral("BOLETO_IMPRESSO")).SetAsBlob(dados.arquivoBoleto);
        q.ParamByName(QStringLiteral("ORIGEM")).SetAsString(codigo);
        q.ParamByName(QStringLiteral("VALOR_BOLETO")).SetAsFloat(dados.valorBoleto);
        q.ParamByName(QStringLiteral("JUSTIFICATIVA")).SetAsString(just);
        q.ExecSQL();
    } catch (const std::exception& e) {
        ui::ShowMessage(QString::fromUtf8(e.what()));
    }
}

void GravaBoletoSemRegistro(const TDadosBoleto& dados, const QString& origem, const QString& justificativa)
{
    // The check and the store under one write lock: two clerks printing the same title at
    // once store one boleto.
    data::Query q;
    data::Database* db = q.database();
    // A transaction that is already open belongs to the caller, who then commits or rolls it back;
    // only one started here is ended here.
    const bool propria = db && !db->InTransaction();
    if (propria) db->StartTransaction();
    try {
        if (BoletoSemRegistro(dados.sequencialTitulo)) GravaBoletoTitulo(dados, origem, justificativa);
        if (propria) db->Commit();
    } catch (...) {
        // The second test covers a Commit that failed after the transaction had already ended,
        // where a rollback would have nothing to undo.
        if (propria && db->InTransaction()) db->Rollback();
        throw;
    }
}

// ---- Inclusion -------------------------------------------------------------------------------

void IncluiBoletos(data::Query& titulos, data::DataSet& observacao, const LogBoleto& log)
{
    // Created first, so that missing credentials or a missing CNPJ stop the run before a title is
    // reserved.
    auto cliente = CriaClienteHTTPBoleto(titulos);
    // The objects are built for the whole dataset, adjusted as one text and parsed back, so a
    // batch that no longer reads as JSON is refused before anything is sent.
    const QString texto = TFMXUtils::ReplaceHexToString(MontaJsonBoleto(titulos, observacao));
    const std::optional<json::Value> lido = json::parse(texto.toUtf8());
    if (!lido || !lido->isArray()) throw data::DataError(QStringLiteral("Não foi possível montar os boletos a incluir."));
    const json::Array& lista = lido->array();
    QStringList sucessos, erros;
    // Building the JSON left the cursor at the end; without this the loop below would not run at
    // all.
    titulos.First();
    TServicosPlugBoleto servicos;

    // The index and the row advance together, also on continue, which keeps object i with title i.
    for (int i = 0; i < lista.size() && !titulos.Eof(); ++i, titulos.Next()) {
        // An id means the title is registered already. Its object was built all the same, to keep
        // the positions aligned, but isn't sent.
        if (!campoTexto(titulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed().isEmpty()) continue;
        // Each title goes to the environment of its own account.
        servicos.setProducao(campoTexto(titulos, "conta_homologada").trimmed() == QLatin1String("1") ? QStringLiteral("1")
                                                                                                     : QStringLiteral("0"));
        tLogBoleto h;
        const double chave = titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
        h.sequencial_ttulo_receber = chave;
        const QString nnb = campoTexto(titulos, "NUMERO_TITULO_BANCO");
        // Nothing is sent for a title that couldn't be reserved and no history is written; the
        // user is told and the run goes on with the next one.
        if (!ReservaTituloRegistro(chave)) {
            erros << QStringLiteral("Boleto com título nosso número ") + nnb +
                         QStringLiteral(" não foi incluído: já está sendo registrado por outro usuário.");
            continue;
        }
        // The mark goes however the exchange ends; a link already took it away.
        struct Libera {
            double chave;
            // The guard is declared only after the reservation succeeded, so a title held by
            // another run never loses its mark here. It also runs when the loop is left by an
            // exception, and for that reason lets none out: a second one during unwinding would
            // end the program.
            ~Libera()
            {
                try {
                    LiberaTituloRegistro(chave);
                } catch (const std::exception&) {
                }
            }
        } libera{chave};
        // Reads the account from the current row, so it must be called before the cursor moves on.
        const auto vincula = [&](const QString& id) {
            AtualizaIntegracaoTitulo(id, int(chave),
                                     TipoRemessaConta(titulos.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).AsFloat()));
        };
        try {
            // The service's address takes a list, but each title is posted as a list of one: a
            // refusal then concerns just that title and its reply needs no matching.
            const QString corpo = TFMXUtils::ReplaceHexToString(QStringLiteral("[") +
                                                                 QString::fromUtf8(lista.items().at(i).toJson()) + QStringLiteral("]"));
            h.json_envio = corpo;
            try {
                const QByteArray retorno = cliente->Post(servicos.IncluiServicoBoleto(), corpo);
                // Stored before the reply is interpreted, so the history holds it even when
                // LeRespostaInclusao throws.
                h.json_retorno = cliente->semSegredo(TFMXUtils::ReplaceHexToString(QString::fromUtf8(retorno)));
                const RespostaInclusao r = LeRespostaInclusao(retorno);
                if (r.sucesso) {
                    const QString frase = QStringLiteral("Boleto com título nosso número ") + nnb + QStringLiteral(" foi incluído.");
                    sucessos << frase;
                    vincula(r.id);
                    h.resultado = QStringLiteral("Sucesso");
                    h.mensagem = frase;
                } else {
                    // With an id the title is linked to the boleto the service named, and the
                    // refusal is told in the history alone. Without one the title stays unlinked
                    // and the error joins the list for the user.
                    if (!r.id.isEmpty()) vincula(r.id);
                    else erros << QStringLiteral("Ocorreu um erro:") + r.erro;
                    h.resultado = QStringLiteral("Erro");
                    h.mensagem = cliente->semSegredo(r.erro);
                }
            } catch (const ErroStatusPlugBoleto& e) {
                // Every refusal is told: in the progress box, or raised at the end without one.
                h.json_retorno = cliente->semSegredo(QString::fromUtf8(e.corpo()));
                // A refusal by status concerns one title, so it is noted and the loop continues.
                // For 400 and 403 the text names the fields to check; other statuses are given by
                // number.
                if (e.status() == 400)
                    erros << QStringLiteral("Boleto com o título nosso número ") + nnb + QStringLiteral(" não foi incluído. ")
                          << QStringLiteral("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente "
                                            "Convenio Número. Campos Obrigatórios. ");
                else if (e.status() == 403)
                    erros << QStringLiteral("Boleto com título nosso número ") + nnb + QStringLiteral(" não foi incluído. ")
                          << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
                else
                    erros << QStringLiteral("Boleto com título nosso número ") + nnb + QStringLiteral(" não foi incluído. ")
                          << QStringLiteral("O serviço de registro respondeu HTTP %1. ").arg(e.status());
                h.resultado = QStringLiteral("Erro");
                h.mensagem = h.json_retorno;
            }
        } catch (const std::exception& e) {
            // What arrives here, such as an unreadable reply or a failed update, isn't a refusal
            // by status. The history is written first, then the exception ends the run and the
            // titles after this one are not sent.
            h.resultado = QStringLiteral("Erro");
            h.mensagem = cliente->semSegredo(QString::fromUtf8(e.what()));
            GravaHistoricoPlugBoleto(h, chave);
            throw;
        }
        GravaHistoricoPlugBoleto(h, chave);
    }

    if (log) {
        if (!erros.isEmpty()) log(erros.join(QLatin1Char('\n')), ui::clRed);
        if (!sucessos.isEmpty()) log(sucessos.join(QLatin1Char('\n')), ui::clGreen);
    } else if (!erros.isEmpty()) {
        // Raised only after the loop, so the titles that succeeded stay linked even though the
        // caller gets an exception. Successes are not reported on this path.
        throw data::DataError(erros.join(QLatin1Char('\n')));
    }
}

// ---- Print -------------------------------------------------------------------------------

void DescartaBoleto(data::DataSet& dados, const QString& idIntegracao)
{
    json::Array a;
    a.append(idIntegracao);
    auto cliente = CriaClienteHTTPBoleto(dados);
    TServicosPlugBoleto servicos;
    servicos.setProducao(campoTexto(dados, "conta_homologada").trimmed() == QLatin1String("1") ? QStringLiteral("1")
                                                                                              : QStringLiteral("0"));
    const QString resposta = TFMXUtils::ReplaceHexToString(
        QString::fromUtf8(cliente->Post(servicos.DescartaServicoBoleto(), TFMXUtils::ReplaceHexToString(QString::fromUtf8(a.toJson())))));
    // The result is not used: the call is there to raise an error when the reply isn't a JSON
    // object.
    objetoDe(resposta);
}

// Handles the titles one after another and stops at the first that fails; the boletos stored
// before it remain. The module decides whether and how the PDF is stored, the origin only which
// code is written with it.
void ImprimeBoletos(data::DataSet& titulos, const QString& origem, const QString& modulo, const QString& justificativa)
{
    auto cliente = CriaClienteHTTPBoleto(titulos);
    titulos.First();
    TServicosPlugBoleto servicos;
    const int pausa = milissegundos("NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "PausaImpressao", 100);
    // At least one try is made even if the setting is 0, since otherwise no PDF could be fetched.
    // The defaults give five tries with 100 ms before each, so at least half a second passes
    // before giving up.
    const int tentativas = std::max(1, milissegundos("NORVA_PLUGBOLETO_TENTATIVAS_PDF", "TentativasPdf", 5));

    for (; !titulos.Eof(); titulos.Next()) {
        const double chave = titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsInteger();
        const data::Field& idCampo = titulos.FieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"));
        // Without an id the title was never linked to a boleto at the service, so there is nothing
        // to print; it is passed over without a message or a history record.
        if (idCampo.IsNull()) continue;
        // Each title goes to the environment of its own account.
        servicos.setProducao(campoTexto(titulos, "conta_homologada").trimmed() == QLatin1String("1") ? QStringLiteral("1")
                                                                                                     : QStringLiteral("0"));
        tLogBoleto h;
        h.sequencial_ttulo_receber = chave;
        try {
            const QString id = idCampo.AsString();
            // The id goes as one query value and the protocol as one path segment, encoded:
            // what the service answers never chooses another path of its hosts.
            const QString url = servicos.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + SegmentoUrl(id);
            h.json_envio = url;
            const QByteArray consulta = cliente->Get(url);
            h.json_retorno = cliente->semSegredo(QString::fromUtf8(consulta));
            // The lookup comes before the print request, so an id the service doesn't know ends
            // with a clear message and not with a failed printing.
            if (!LeRespostaConsulta(consulta).encontrado)
                throw data::DataError(QStringLiteral("O serviço de registro não encontrou o boleto ") + id + QLatin1Char('.'));
            const QString corpo = MontaJsonImpressao(titulos, id);
            const QByteArray resposta = cliente->Post(servicos.SolicitandoPDF(), corpo);
            h.json_retorno = cliente->semSegredo(QString::fromUtf8(resposta));
            const RespostaImpressao impressao = LeRespostaImpressao(resposta);
            if (impressao.falha) {
                // The reason is read before the boleto is discarded and is used in the error
                // below. That error goes to the catch at the end of the loop body, which records
                // it and stops the run.
                const RespostaConsulta c = LeRespostaConsulta(
                    cliente->Get(servicos.ConsultaBoleto() + QStringLiteral("?idIntegracao=") + SegmentoUrl(id)));
                DescartaBoleto(titulos, id);
                ui::MessageDlg(QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."),
                               ui::MsgDlgType::Warning, ui::mbOK);
                throw data::DataError(QStringLiteral("Boleto em situação de Falha: ") + c.motivo);
            }
            // Still processing is not a failure: the protocol is used in the same way and the
            // tries below do the waiting.
            if (impressao.processando) h.mensagem = QStringLiteral("Impressão em processamento");
            const QString pdf = servicos.ProtocoloPDF() + SegmentoUrl(impressao.protocolo);
            // The service renders the PDF in its own time: a few tries, each after the pause;
            // only a body that is a PDF is the boleto.
            QByteArray arquivo;
            for (int t = 0; t < tentativas && !CorpoEPdf(arquivo); ++t) {
                QThread::msleep(pausa);
                // A status error counts as not ready yet and uses up one try. Other errors, such
                // as a lost connection, are not caught here and end the run.
                try {
                    arquivo = cliente->Get(pdf);
                } catch (const ErroStatusPlugBoleto&) {
                    arquivo.clear();
                }
            }
            if (!CorpoEPdf(arquivo))
                throw data::DataError(QStringLiteral("O PDF do boleto ") + id +
                                      QStringLiteral(" não foi entregue pelo serviço de registro; nada foi gravado."));
            TDadosBoleto b;
            b.sequencialTitulo = chave;
            b.valorBoleto = titulos.FieldByName(QStringLiteral("VALOR")).AsFloat();
            b.arquivoBoleto = arquivo;
            // The id in the name keeps the files of different boletos printed on the same day
            // apart.
            b.nomeArquivo = QStringLiteral("pb_%1_%2.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), id);
            // "E-DOC" stores the PDF only if the title has none yet, while "TITULOS_RECEBER" adds
            // a row at each printing. For another module the PDF is fetched but not stored.
            if (modulo == QLatin1String("E-DOC")) {
                GravaBoletoSemRegistro(b, origem, justificativa);
            } else if (modulo == QLatin1String("TITULOS_RECEBER")) {
                GravaBoletoTitulo(b, origem, justificativa);
            }
            h.resultado = QStringLiteral("Sucesso");
        } catch (const std::exception& e) {
            h.resultado = QStringLiteral("Erro");
            h.mensagem = cliente->semSegredo(QString::fromUtf8(e.what()));
            GravaHistoricoPlugBoleto(h, chave);
            // A new error is raised with the text that went through semSegredo, where rethrowing
            // the original would pass on its text unmasked.
            throw data::DataError(h.mensagem);
        }
        GravaHistoricoPlugBoleto(h, chave);
    }
}

}  // namespace printing
