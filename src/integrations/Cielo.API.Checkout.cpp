/*
 * Runs the payment-link and card operations of an order against Cielo's checkout service and
 * records the outcome in the database. The public operations all go through executa, which loads
 * the order, checks what the operation needs, obtains a token, sends the request and passes the
 * reply to one of the Grava methods. These and descricoes rely on pedido_ and TPedido, which
 * executa must have filled first. The result is "OK" or the text of the failure; only Abort leaves
 * as an exception.
 */
#include "integrations/Cielo.API.Checkout.h"

#include "framework/U_NORVA.h"
#include "integrations/IntegracaoConsole.h"
#include "integrations/QuilloraCheckout.API.Conn.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/json/OrderedJson.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>

#include <memory>

namespace integrations {

using platform::data::DataError;
using platform::data::Query;
using platform::json::Object;

// Shared by all instances. The value "Vantorix" makes a new link's description list the products
// without weights and prices.
QString TCieloCheckout::NomeChamador;

namespace {

const QString kVazio = QStringLiteral("Retorno da API vazio. Por favor verifique.");
const QString kInvalido = QStringLiteral("Retorno da API fora do padrão esperado. Por favor verifique.");
// 360 hours are 15 days: the validity recorded when a link's reply gives no expiry date, and the
// one counted for payments.
constexpr int kHorasVigencia = 360;

// An operation's failure: its text is the operation's result.
struct Falha {
    // Not derived from std::exception, so a handler for standard exceptions does not catch it;
    // executa has a separate one.
    QString texto;
};

// Reads a reply as a JSON object. A blank reply and one that does not parse as an object fail with
// different texts, before the callers write anything.
Object leRetorno(const QString& retorno)
{
    if (retorno.trimmed().isEmpty()) throw Falha{kVazio};
    auto o = platform::json::parseObject(retorno.toUtf8());
    if (!o) throw Falha{kInvalido};
    return *o;
}

// Tries the form with milliseconds first, then the one without. The result is in local time:
// "2024-05-10T12:00:00Z" becomes 09:00 where the clock is three hours behind UTC. An unreadable or
// empty date is a failure.
QDateTime dataIso(const platform::json::Value& v)
{
    QDateTime d = QDateTime::fromString(v.toText(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(v.toText(), Qt::ISODate);
    if (!d.isValid()) throw Falha{kInvalido};
    return d.toLocalTime();
}

// An amount of the API (cents, as a number or its digits) in currency units.
double centavos(const platform::json::Value& v)
{
    bool ok = false;
    // "12345" gives 123.45. Empty or non-numeric text is refused rather than recorded as zero.
    const double c = v.toText().trimmed().toDouble(&ok);
    if (!ok) throw Falha{kInvalido};
    return c / 100.0;
}

// Runs one block: all its statements or none. Inside the caller's transaction it is part of
// that transaction, which it never commits or rolls back; otherwise in one of its own.
void bloco(const QStringList& linhas, const std::function<void(Query&)>& parametros)
{
    Query q;
    for (const QString& l : linhas) q.SQL.Add(l);
    parametros(q);
    platform::data::Database* db = q.database();
    // With no database object, or with a transaction already open, the block is just executed, and
    // an error is left to whoever opened the transaction.
    if (!db || db->InTransaction()) {
        q.ExecSQL();
        return;
    }
    db->StartTransaction();
    try {
        q.ExecSQL();
        db->Commit();
    } catch (...) {
        // The rollback is asked for only if the transaction is still open, and the original error
        // then goes on to the caller.
        if (db->InTransaction()) db->Rollback();
        throw;
    }
}

}  // namespace

// Prepares the order query that executa opens with the order's id. Amounts come back as whole
// cents in text, so 123.45 is read as "12345" and can go into a request without conversion.
TCieloCheckout::TCieloCheckout()
{
    // The weight of one item: the shipped weight once it is shipped, or its quantity if no weight
    // was noted. Otherwise items sold by unit are multiplied by the average stock weight, or the
    // net weight without one, and for other units the quantity itself is the weight. Ten units of
    // 2.5 give 25, which the peso column returns as "25000".
    const QString peso =
        QStringLiteral("case when nvl(ip.expedido, 0) = 1 then nvl(ip.peso_expedido, ip.quantidade)"
                       " when pr.codigo_unidade_medida = 'U' then ip.quantidade * nvl(pr.peso_medio_estoque, pr.peso_liquido)"
                       " else ip.quantidade end");
    // The amount on the order's newest history row, found by the highest id whatever its
    // operation; 0 when there is no row or the row has no amount.
    const QString enviado = QStringLiteral(
        "nvl((select h.valor from norva_ven.historico_transacao_cartao h"
        "      where h.sequencial_pedido = p.sequencial_pedido"
        "        and h.id_historico_transacao_cartao = (select max(h2.id_historico_transacao_cartao)"
        "              from norva_ven.historico_transacao_cartao h2 where h2.sequencial_pedido = p.sequencial_pedido)), 0)");
    auto& s = TPedido.SQL;
    s.Add("select p.numero_pedido, p.sequencial_pedido, p.id_link, p.order_number_link, p.situacao, p.cartao_situacao,");
    s.Add("       e.tipo_integracao_api, e.id_integracao_api, p.prec_acresc_pre_autorizado, p.id_auto_texto_integracao,");
    s.Add("       p.parcelas,");
    s.Add("       to_char(round(nvl(norva_ven.pkg_pedido.busca_valor_pre_autorizacao(p.sequencial_pedido), 0) * 100)) valor_total,");
    s.Add("       to_char(round(" + enviado + " * 100)) valor_enviado,");
    // Sum of the receivables tied to the order. Without any, the sum is null and the amount sent
    // takes its place, so the comparison made before a capture or cancellation finds both equal.
    s.Add("       to_char(round(nvl((select sum(t.valor) from norva_fin.relacionamento_titulo_receber r");
    s.Add("                            join norva_fin.titulo_receber t on t.sequencial_titulo_receber = r.sequencial_titulo_receber");
    s.Add("                           where r.sequencial_pedido = p.sequencial_pedido), " + enviado + ") * 100)) valor_total_nota,");
    s.Add("       to_char(round(nvl((select sum(" + peso + ") from norva_ven.item_pedido ip");
    s.Add("                            join norva_ven.produto pr on pr.sequencial_produto = ip.sequencial_produto");
    s.Add("                           where ip.sequencial_pedido = p.sequencial_pedido), 0) * 1000)) peso");
    s.Add("  from norva_ven.pedido p");
    // An inner join: an order without a matching collection type gives no row, and executa then
    // answers that the order was not found.
    s.Add("  join norva_fin.especie_cobranca e on e.id_especie_cobranca = p.id_especie_cobranca");
    s.Add(" where p.sequencial_pedido = :sequencial_pedido");
}

// Turns the service's status word, in Portuguese or English and in any letter case, into the code
// kept in the history: "Paid" gives 2, "Voided" gives 5. An unknown word gives 0, on which the
// callers write nothing.
int TCieloCheckout::RetornaStatusTransacao(const QString& AStatus)
{
    const QString s = AStatus.toUpper();
    auto e = [&](std::initializer_list<const char*> textos) {
        for (const char* t : textos)
            if (s == QString::fromUtf8(t)) return true;
        return false;
    };
    if (e({"PENDENTE", "PENDING"})) return 1;
    if (e({"PAGO", "PAID"})) return 2;
    if (e({"NEGADO", "DENIED"})) return 3;
    if (e({"EXPIRADO", "EXPIRED"})) return 4;
    if (e({"CANCELADO", "CANCELED", "ANULADO", "VOIDED"})) return 5;
    if (e({"NÃO FINALIZADO", "NOT FINISHED"})) return 6;
    if (e({"AUTORIZADO", "AUTHORIZED"})) return 7;
    if (e({"CHARGEBACK"})) return 8;
    return 0;
}

// Builds two texts from the order's items, in item order: one with name, weight and price, the
// other with the name only. Each entry ends in "|", and names are cut or padded to 20 characters
// so that the entries line up.
void TCieloCheckout::descricoes(QString& produtos, QString& somenteProdutos)
{
    Query q;
    q.SQL.Add("select rpad(substr(pr.descricao_faturamento, 1, 20), 20) || ' - ' ||");
    q.SQL.Add("       to_char(case when nvl(ip.expedido, 0) = 1 then nvl(ip.peso_expedido, ip.quantidade)");
    q.SQL.Add("                    when pr.codigo_unidade_medida = 'U' then ip.quantidade * nvl(pr.peso_medio_estoque, pr.peso_liquido)");
    q.SQL.Add("                    else ip.quantidade end, '9G999D000') || '(KG) - ' ||");
    q.SQL.Add("       to_char(ip.valor_total, 'L999G999D00') || '|' descricao,");
    q.SQL.Add("       rpad(substr(pr.descricao_faturamento, 1, 20), 20) || '|' somente");
    q.SQL.Add("  from norva_ven.item_pedido ip");
    q.SQL.Add("  join norva_ven.produto pr on pr.sequencial_produto = ip.sequencial_produto");
    q.SQL.Add(" where ip.sequencial_pedido = :pedido");
    q.SQL.Add(" order by ip.sequencial_item_pedido");
    q.ParamByName("pedido").SetAsFloat(pedido_);
    q.Open();
    QStringList a, b;
    for (; !q.Eof(); q.Next()) {
        a << q.FieldByName("descricao").AsString();
        b << q.FieldByName("somente").AsString();
    }
    // "A|" and "B|" join as "A|,B|" and end as "A|B|". The cut to 512 comes before the commas go,
    // so the result may be shorter but not longer. With names only, an entry and its comma take 22
    // characters: 23 entries fit whole (506) and 6 characters remain of the next.
    auto junta = [](const QStringList& l) { return l.join(',').left(512).replace(QStringLiteral("|,"), QStringLiteral("|")); };
    produtos = junta(a);
    somenteProdutos = junta(b);
}

// Tells whether the order's latest authorization still holds. The expiry is read from the newest
// 'A' row of the history; if that is null, the delivery date counts instead. With both null the
// comparison is not true, and the answer is false.
bool TCieloCheckout::AutorizacaoVigente(double pedido)
{
    Query q;
    q.SQL.Add("select count(*) vigente from norva_ven.pedido p");
    q.SQL.Add(" where p.sequencial_pedido = :pedido");
    // Needed beside the expiry test: without it, an order never authorized would pass on its
    // delivery date alone.
    q.SQL.Add("   and exists (select 1 from norva_ven.historico_transacao_cartao h");
    q.SQL.Add("                where h.sequencial_pedido = p.sequencial_pedido and h.operacao = 'A')");
    q.SQL.Add("   and nvl((select h.vigencia_autorizacao from norva_ven.historico_transacao_cartao h");
    q.SQL.Add("             where h.id_historico_transacao_cartao = (select max(h2.id_historico_transacao_cartao)");
    q.SQL.Add("                     from norva_ven.historico_transacao_cartao h2");
    q.SQL.Add("                    where h2.sequencial_pedido = p.sequencial_pedido and h2.operacao = 'A')),");
    q.SQL.Add("           p.data_entrega) >= sysdate");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    // A count returns a row even when nothing matches, so the field can be read without testing
    // for the end.
    return q.FieldByName("vigente").AsInteger() > 0;
}

// Makes sure a token is stored before a request. A stored one that is still valid is kept unless
// forcar is set, which executa does after a 401. Otherwise a new one is requested with basic
// authentication and saved with the validity given in the reply.
void TCieloCheckout::AtualizaTokenCheckout(TQuilloraCheckoutConn& conn, const QString& idApi, const QString& AIdPedido,
                                           bool forcar)
{
    try {
        if (!forcar && TokenVigente(LeApiPorId(IdApiNumerico(idApi)))) return;

        int status = 0;
        QString retorno;
        const QString r = conn.RequestJson(idApi, "I", conn.RetornaNomeServico(idApi, "Token"), QString(), AIdPedido, Object(),
                                           QString(), status, retorno, "I", TAutenticacao::BASIC);
        // Both are tested: the call must report "OK" and the HTTP status must be in the 200 range.
        if (r != QLatin1String("OK") || status < 200 || status > 299)
            throw DataError(QStringLiteral("Falha ao gerar o Token de Autenticação."));
        const auto o = platform::json::parseObject(retorno.toUtf8());
        if (!o) throw DataError(QStringLiteral("Falha ao gerar o Token de Autenticação."));
        const QString token = o->value("access_token").toText();
        if (token.isEmpty()) throw DataError(QStringLiteral("Falha ao gerar o Token de Autenticação."));
        // Reached only with a non-empty token, so a bad reply does not overwrite the stored one.
        GuardaToken(IdApiNumerico(idApi), token, ValidadeToken(*o));
    } catch (const platform::data::Abort&) {
        // Abort keeps its meaning for the caller and must be let through before the general
        // handler.
        throw;
    } catch (const std::exception&) {
        // The errors raised above all reach the user as this one text.
        throw Falha{QStringLiteral("Falha ao gerar novo token.")};
    }
}

// Records the state of the order's link after a call. Letter 'D' clears the link; the others write
// what the reply says, so a mere consultation also adds a history row.
void TCieloCheckout::GravaLinkPagamento(QChar letra, const QString& retorno)
{
    // A removal does not read the reply, which may therefore be empty. Status 5 in the history row
    // is the cancelled code of RetornaStatusTransacao.
    if (letra == 'D') {
        const double id = U_NORVA::ProximoValorSequencia("NORVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO");
        bloco({"BEGIN",
               "  UPDATE norva_ven.pedido SET id_link = NULL, url_link = NULL, cartao_situacao = 'C', data_alteracao = SYSDATE",
               "   WHERE sequencial_pedido = :pedido;",
               "  INSERT INTO norva_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,",
               "         data, data_evento, status) VALUES (:id, :pedido, 'C', SYSDATE, SYSDATE, 5);",
               "END;"},
              [&](Query& q) {
                  q.ParamByName("pedido").SetAsFloat(pedido_);
                  q.ParamByName("id").SetAsFloat(id);
              });
        return;
    }
    const Object o = leRetorno(retorno);
    const QString idLink = o.value("id").toText();
    const QString url = o.value("shortUrl").toText();
    // Without the link's id the later operations on the link could not address it, so nothing is
    // written. An empty address is accepted.
    if (idLink.isEmpty()) throw Falha{kInvalido};
    const double valor = centavos(o.value("price"));
    // Both an absent and an empty expiry date fall back to 360 hours from now; a date that is
    // present but unreadable is a failure.
    const QDateTime vigencia = o.contains("expirationDate") && !o.value("expirationDate").toText().isEmpty()
                                   ? dataIso(o.value("expirationDate"))
                                   : QDateTime::currentDateTime().addSecs(kHorasVigencia * 3600);
    const double id = U_NORVA::ProximoValorSequencia("NORVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO");
    // Order, history row and notification go in one block: if the notification fails, the link is
    // not recorded either. Status 1 marks the payment as pending.
    bloco({"BEGIN",
           "  UPDATE norva_ven.pedido SET id_link = :id_link, url_link = :url_link, situacao = 'E', cartao_situacao = 'P',",
           "         data_alteracao = SYSDATE WHERE sequencial_pedido = :pedido;",
           "  INSERT INTO norva_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,",
           "         data, data_evento, vigencia_autorizacao, valor, status, link_preautorizacao)",
           "  VALUES (:id, :pedido, 'A', SYSDATE, SYSDATE, :vigencia, :valor, 1, :url_link);",
           "  NORVA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:pedido);",
           "END;"},
          [&](Query& q) {
              q.ParamByName("id_link").SetAsString(idLink);
              q.ParamByName("url_link").SetAsString(url);
              q.ParamByName("pedido").SetAsFloat(pedido_);
              q.ParamByName("id").SetAsFloat(id);
              q.ParamByName("vigencia").SetAsDateTime(vigencia);
              q.ParamByName("valor").SetAsFloat(valor);
          });
}

// Records the payment found through the link. Only the first entry of "orders" is read.
void TCieloCheckout::GravaPagamentosLink(const QString& retorno)
{
    const Object o = leRetorno(retorno);
    const platform::json::Value* orders = o.find("orders");
    if (!orders || !orders->isArray()) throw Falha{kInvalido};
    // An empty list means no payment was made yet: nothing is written and the operation still ends
    // as "OK". A missing list, by contrast, is a malformed reply.
    if (orders->array().isEmpty()) return;
    const Object ordem = orders->array().items().front().object();
    const Object pagamento = ordem.value("payment").object();
    const int codigo = RetornaStatusTransacao(pagamento.value("status").toText());
    QString situacao, cartao;
    // Paid (2) and authorized (7) approve both the order and the card. Denied (3) sets the order
    // to 'C' and the card to 'R'; expired, cancelled and chargeback (4, 5, 8) set both to 'C'.
    // Pending, unfinished and unknown statuses return without writing.
    if (codigo == 2 || codigo == 7) situacao = cartao = "A";
    else if (codigo == 3) { situacao = "C"; cartao = "R"; }
    else if (codigo == 4 || codigo == 5 || codigo == 8) situacao = cartao = "C";
    else return;
    const QString numero = ordem.value("orderNumber").toText();
    const QDateTime evento = dataIso(pagamento.value("createdDate"));
    const double valor = centavos(pagamento.value("price"));
    const double id = U_NORVA::ProximoValorSequencia("NORVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO");
    // The replication mode is switched off on both ways out, after the statements and in the
    // exception handler, so an error does not leave it on; RAISE then hands the error back to
    // bloco. An empty order number is null to Oracle, and NVL keeps the stored one.
    bloco({"BEGIN",
           "  NORVA.PKG_RPL.ENABLE_REPLICATION_MODE;",
           "  UPDATE norva_ven.pedido SET order_number_link = NVL(:order_number, order_number_link), situacao = :situacao,",
           "         cartao_situacao = :cartao, data_alteracao = SYSDATE WHERE sequencial_pedido = :pedido;",
           "  INSERT INTO norva_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,",
           "         data, data_evento, vigencia_autorizacao, valor, status)",
           "  VALUES (:id, :pedido, :operacao, SYSDATE, :evento, :vigencia, :valor, :status);",
           "  NORVA.PKG_RPL.DISABLE_REPLICATION_MODE;",
           "EXCEPTION WHEN OTHERS THEN",
           "  NORVA.PKG_RPL.DISABLE_REPLICATION_MODE;",
           "  RAISE;",
           "END;"},
          [&](Query& q) {
              q.ParamByName("order_number").SetAsString(numero);
              q.ParamByName("situacao").SetAsString(situacao);
              q.ParamByName("cartao").SetAsString(cartao);
              q.ParamByName("pedido").SetAsFloat(pedido_);
              q.ParamByName("id").SetAsFloat(id);
              q.ParamByName("operacao").SetAsString(codigo == 2 || codigo == 7 ? "P" : "C");
              q.ParamByName("evento").SetAsDateTime(evento);
              // The validity counts from the moment of recording, not from the payment's own date.
              q.ParamByName("vigencia").SetAsDateTime(QDateTime::currentDateTime().addSecs(kHorasVigencia * 3600));
              q.ParamByName("valor").SetAsFloat(valor);
              q.ParamByName("status").SetAsInteger(codigo);
          });
}

// Records the payment found by order number. Unlike GravaPagamentosLink it changes only the card's
// situation, not the order's, and it also keeps the card brand and the authorization code.
void TCieloCheckout::GravaPagamentoPedido(const QString& retorno)
{
    const Object o = leRetorno(retorno);
    const auto itens = o.value("cart").object().value("items").array();
    // The amount is the unit price of the first cart item; with no items or no price it is
    // recorded as 0.
    const platform::json::Value preco =
        itens.isEmpty() || !itens.items().front().object().contains("unitPrice") ? platform::json::Value("0")
                                                                                 : itens.items().front().object().value("unitPrice");
    const Object pagamento = o.value("payment").object();
    const int codigo = RetornaStatusTransacao(pagamento.value("status").toText());
    QString cartao;
    if (codigo == 2 || codigo == 7) cartao = "A";
    else if (codigo == 3) cartao = "R";
    else if (codigo == 4 || codigo == 5 || codigo == 8) cartao = "C";
    else return;
    const QDateTime evento = dataIso(pagamento.value("createdDate"));
    // The finish date is required here: if it is missing or unreadable, dataIso fails and nothing
    // is written. A payment finished on 1 May is valid until 16 May.
    const QDateTime vigencia = dataIso(pagamento.value("finishedDate")).addSecs(kHorasVigencia * 3600);
    const double valor = centavos(preco);
    const double id = U_NORVA::ProximoValorSequencia("NORVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO");
    // The order is touched only when its situation changes, and NVL lets a null one count as
    // different. The history row is added either way, so repeated queries add repeated rows.
    bloco({"BEGIN",
           "  UPDATE norva_ven.pedido SET cartao_situacao = :cartao, data_alteracao = SYSDATE",
           "   WHERE sequencial_pedido = :pedido AND NVL(cartao_situacao, ' ') <> :cartao;",
           "  INSERT INTO norva_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,",
           "         data, data_evento, vigencia_autorizacao, valor, status, bandeira, codigo_autorizacao)",
           "  VALUES (:id, :pedido, :operacao, SYSDATE, :evento, :vigencia, :valor, :status, :bandeira, :autorizacao);",
           "END;"},
          [&](Query& q) {
              q.ParamByName("cartao").SetAsString(cartao);
              q.ParamByName("pedido").SetAsFloat(pedido_);
              q.ParamByName("id").SetAsFloat(id);
              // An approved payment is marked 'F' here, where GravaPagamentosLink uses 'P'.
              q.ParamByName("operacao").SetAsString(cartao == "A" ? "F" : "C");
              q.ParamByName("evento").SetAsDateTime(evento);
              q.ParamByName("vigencia").SetAsDateTime(vigencia);
              q.ParamByName("valor").SetAsFloat(valor);
              q.ParamByName("status").SetAsInteger(codigo);
              q.ParamByName("bandeira").SetAsString(pagamento.value("brand").toText());
              q.ParamByName("autorizacao").SetAsString(pagamento.value("authorizationCode").toText());
          });
}

// Records a capture or a cancellation. The status in these replies is read as a number, not as a
// word, and text that is not an integer is a failure.
void TCieloCheckout::GravaTransacaoCartao(bool captura, const QString& retorno)
{
    const Object o = leRetorno(retorno);
    bool ok = false;
    const int status = o.value("status").toText().toInt(&ok);
    if (!ok) throw Falha{kInvalido};
    // For a capture only 2 (paid) and 7 (authorized) pass among the known codes; the others stop
    // here with their reason, before any write. A cancellation skips this test and records any
    // code from 1 to 8.
    if (captura) {
        QString motivo;
        switch (status) {
        case 1:
        case 6: motivo = QStringLiteral("Transação em processamento"); break;
        case 3: motivo = QStringLiteral("Transação não autorizada"); break;
        case 4: motivo = QStringLiteral("Transação expirada"); break;
        case 5: motivo = QStringLiteral("Transação cancelada pelo logista"); break;
        case 8: motivo = QStringLiteral("Transação cancelada pelo cliente"); break;
        default: break;
        }
        if (!motivo.isEmpty()) throw Falha{QStringLiteral("Erro ao capturar a transação: ") + motivo};
    }
    // A code outside the known range leaves the database as it was, and the operation ends as
    // "OK".
    if (status < 1 || status > 8) return;
    // The amount comes from the order's invoice total, not from the reply: "12345" is recorded as
    // 123.45.
    const double valor = TPedido.FieldByName("valor_total_nota").AsString().toDouble() / 100.0;
    const double id = U_NORVA::ProximoValorSequencia("NORVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO");
    bloco({"BEGIN",
           "  UPDATE norva_ven.pedido SET cartao_situacao = :cartao, data_alteracao = SYSDATE WHERE sequencial_pedido = :pedido;",
           "  INSERT INTO norva_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,",
           "         data, data_evento, valor, status) VALUES (:id, :pedido, :operacao, SYSDATE, SYSDATE, :valor, :status);",
           "END;"},
          [&](Query& q) {
              q.ParamByName("cartao").SetAsString(captura ? "A" : "C");
              q.ParamByName("pedido").SetAsFloat(pedido_);
              q.ParamByName("id").SetAsFloat(id);
              q.ParamByName("operacao").SetAsString(captura ? "V" : "C");
              q.ParamByName("valor").SetAsFloat(valor);
              q.ParamByName("status").SetAsInteger(status);
          });
}

// The common path of all operations. The checks that need no network come first and return their
// message at once; token, request and recording follow in that order, so the order's data is
// updated from a reply only after the service accepted the call.
QString TCieloCheckout::executa(Op op, const QString& AIdPedido, QString& AJsonRetorno)
{
    // Indexed by the value of Op, so the rows must stay in the order of that enumeration.
    static const struct {
        const char* recurso;
        const char* letra;
    } kOps[] = {{"CriarLinkPagamento", "I"},
                {"AtualizarLinkPagamento", "U"},
                {"ConsultarLinkPagamento", "G"},
                {"ExcluirLinkPagamento", "D"},
                {"ConsultarPagamentoIDLink", "G"},
                {"ConsultarPagamentoCheckoutOrderNumber", "G"},
                {"CapturarTransacao", "U"},
                {"CancelarTransacao", "U"}};
    const QString recurso = QString::fromLatin1(kOps[int(op)].recurso);
    const QString letra = QString::fromLatin1(kOps[int(op)].letra);

    std::unique_ptr<TQuilloraCheckoutConn> conn;
    // Closes TPedido on every way out, the early returns and exceptions included.
    struct Fecha {
        Query& q;
        ~Fecha() { q.Close(); }
    } fecha{TPedido};
    try {
        conn = std::make_unique<TQuilloraCheckoutConn>();
        const QString id = AIdPedido.trimmed();
        // Runs before TPedido is opened, so that the query already sees the updated percentage. A
        // blank or zero id skips it.
        if (op == Op::Criar && !id.isEmpty() && id != QLatin1String("0")) {
            bloco({"BEGIN norva_ven.pkg_pedido.atualiza_perc_pre_autorizacao(:pedido); END;"},
                  [&](Query& a) { a.ParamByName("pedido").SetAsFloat(id.toDouble()); });
        }
        bool numero = false;
        pedido_ = id.toDouble(&numero);
        // An id that is not a number is looked up as order 0.
        if (!numero) pedido_ = 0;
        TPedido.Close();
        TPedido.ParamByName("sequencial_pedido").SetAsFloat(pedido_);
        TPedido.Open();
        if (TPedido.IsEmpty()) return QStringLiteral("Pedido não foi encontrado, Verifique.");
        if (TPedido.FieldByName("tipo_integracao_api").AsInteger() != 1)
            return QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");

        // The link's id and order number came from the service's replies: in the path they are
        // one segment each, whatever they hold.
        const QString idLink = TPedido.FieldByName("id_link").AsString();
        const QString orderNumber = TPedido.FieldByName("order_number_link").AsString();
        const QString idLinkUrl = QString::fromLatin1(platform::net::percentEncode(idLink));
        const QString orderNumberUrl = QString::fromLatin1(platform::net::percentEncode(orderNumber));
        const QString total = TPedido.FieldByName("valor_total_nota").AsString();
        QString parametro;
        switch (op) {
        case Op::Atualizar:
        case Op::Consultar:
        case Op::Excluir:
        case Op::PagamentoIDLink:
            if (idLink.trimmed().isEmpty()) return QStringLiteral("ID Link Checkout Cielo não localizado, Verifique.");
            // A link id such as "a/b" becomes "a%2Fb", with "/payments" added when its payments
            // are wanted.
            parametro = op == Op::PagamentoIDLink ? idLinkUrl + QStringLiteral("/payments") : idLinkUrl;
            break;
        case Op::PagamentoOrderNumber:
        case Op::Capturar:
        case Op::Cancelar: {
            if (orderNumber.isEmpty()) return QStringLiteral("Order Number Link não gerado para o pedido, Verifique.");
            if (op == Op::PagamentoOrderNumber) {
                parametro = orderNumberUrl;
                break;
            }
            // Stops a second cancellation before it reaches the service.
            if (op == Op::Cancelar && TPedido.FieldByName("cartao_situacao").AsString() == QLatin1String("C"))
                return QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique.");
            const double enviado = TPedido.FieldByName("valor_enviado").AsString().toDouble();
            const double nota = total.toDouble();
            // Both amounts are in cents. An invoice larger than the amount sent cannot be captured
            // or voided, as the card was charged for less.
            if (enviado < nota)
                return QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de "
                                      "Crédito, Verifique.");
            parametro = orderNumberUrl + (op == Op::Capturar ? QStringLiteral("/capture") : QStringLiteral("/void"));
            // The amount is given only when it differs: with 10000 sent and 8000 invoiced the path
            // ends in "/capture?amount=8000"; with equal amounts it carries no amount.
            if (enviado != nota) parametro += QStringLiteral("?amount=") + total;
            break;
        }
        default: break;
        }

        const QString idApi = TPedido.FieldByName("id_integracao_api").AsString();
        // A disabled resource counts as success: no request is made, nothing is recorded and
        // AJsonRetorno stays as the caller passed it.
        if (!conn->RecursoHabilitado(idApi, recurso)) return QStringLiteral("OK");
        AtualizaTokenCheckout(*conn, idApi, AIdPedido, false);
        // Read before the request because the answer goes with it as an argument; the other
        // operations pass false.
        const bool vigente = op == Op::PagamentoIDLink && AutorizacaoVigente(pedido_);

        // Stays empty for the operations that neither create nor update a link.
        Object corpo;
        if (op == Op::Criar || op == Op::Atualizar) {
            QString produtos, somente;
            descricoes(produtos, somente);
            const QString numeroPedido = TPedido.FieldByName("numero_pedido").AsString();
            corpo.insert("Type", "Asset");
            corpo.insert("name", "Pedido (" + numeroPedido + ")");
            corpo.insert("description", op == Op::Criar && NomeChamador == QLatin1String("Vantorix") ? somente : produtos);
            if (op == Op::Criar) corpo.insert("showDescription", "true");
            corpo.insert("price", TPedido.FieldByName("valor_total").AsString());
            corpo.insert("weight", TPedido.FieldByName("peso").AsString());
            corpo.insert("shipping", Object().insert("type", "Free"));
            corpo.insert("SoftDescriptor", "Pedido" + numeroPedido);
        }
        const QString servico = conn->RetornaNomeServico(idApi, recurso);
        int status = 0;
        // Used for the first attempt and for the repeat, with the same body and path. The status
        // is reset each time, so that an old 401 cannot be taken for the answer to the second
        // call.
        auto chama = [&] {
            status = 0;
            return conn->RequestJson(idApi, letra, servico, recurso, AIdPedido, corpo, parametro, status, AJsonRetorno, letra,
                                     TAutenticacao::OAUTH2, op == Op::PagamentoIDLink, vigente);
        };
        QString resultado = chama();
        if (status == 401) {
            // A token the service no longer takes: renewed once, then the call is repeated once.
            AtualizaTokenCheckout(*conn, idApi, AIdPedido, true);
            resultado = chama();
            if (status == 401)
                return RetornaJsonErro(TextoTokenRecusado());
        }
        // A refused call returns its text here, before any of the recording below.
        if (resultado != QLatin1String("OK")) return resultado;

        // Of the letters passed on, GravaLinkPagamento tells only 'D' apart; creating, updating
        // and consulting are recorded alike.
        switch (op) {
        case Op::Criar: GravaLinkPagamento('I', AJsonRetorno); break;
        case Op::Atualizar: GravaLinkPagamento('U', AJsonRetorno); break;
        case Op::Consultar: GravaLinkPagamento('G', AJsonRetorno); break;
        case Op::Excluir: GravaLinkPagamento('D', AJsonRetorno); break;
        case Op::PagamentoIDLink: GravaPagamentosLink(AJsonRetorno); break;
        case Op::PagamentoOrderNumber: GravaPagamentoPedido(AJsonRetorno); break;
        case Op::Capturar: GravaTransacaoCartao(true, AJsonRetorno); break;
        case Op::Cancelar: GravaTransacaoCartao(false, AJsonRetorno); break;
        }
        return QStringLiteral("OK");
    } catch (const Falha& f) {
        return f.texto;
    } catch (const platform::data::Abort&) {
        // Not turned into a result text: the caller's own flow is meant to stop.
        throw;
    } catch (const std::exception& e) {
        // Database and other standard errors also become the operation's result, so callers must
        // compare it with "OK" rather than wait for an exception.
        return QString::fromStdString(e.what());
    }
}

// In these operations the first argument is the order's id as text and the second receives the
// service's reply; when a check stops the operation before the request, the second is left
// untouched.
QString TCieloCheckout::CriarLinkPagamento(const QString& p, QString& r) { return executa(Op::Criar, p, r); }
QString TCieloCheckout::AtualizarLinkPagamento(const QString& p, QString& r) { return executa(Op::Atualizar, p, r); }
QString TCieloCheckout::ConsultarLinkPagamento(const QString& p, QString& r) { return executa(Op::Consultar, p, r); }
QString TCieloCheckout::ExcluirLinkPagamento(const QString& p, QString& r) { return executa(Op::Excluir, p, r); }
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& p, QString& r) { return executa(Op::PagamentoIDLink, p, r); }
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& p, QString& r)
{
    return executa(Op::PagamentoOrderNumber, p, r);
}
// Capture and cancellation need the order number that GravaPagamentosLink stores, so the payment
// must have been consulted through the link before.
QString TCieloCheckout::CapturarTransacao(const QString& p, QString& r) { return executa(Op::Capturar, p, r); }
QString TCieloCheckout::CancelarTransacao(const QString& p, QString& r) { return executa(Op::Cancelar, p, r); }

}  // namespace integrations
