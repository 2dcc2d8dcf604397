#pragma once
// The card acquirer's payment-link checkout: a sales order whose charge species is a card
// species integrated with the checkout (integration type 1) gets a payment link; the
// payment is read later and, once the order is invoiced, the pre-authorised amount is
// captured or voided. Each operation calls one resource of the API through a checkout REST
// connection with an OAuth2 bearer token, renewed when it is due (and once more when the
// service refuses it with 401), and records the outcome on the order (NORVA_VEN.PEDIDO) and
// in NORVA_VEN.HISTORICO_TRANSACAO_CARTAO. A reply that cannot be read changes nothing.

#include "platform/data/Query.h"

#include <QString>

namespace integrations {

class TQuilloraCheckoutConn;

class TCieloCheckout {
public:
    TCieloCheckout();

    // The caller name of the unit: "Vantorix" sends the products' names alone as the link's
    // description. Nothing in the module sets it.
    static QString NomeChamador;

    // AIdPedido: the order's SEQUENCIAL_PEDIDO as text. "OK" or the failure's text;
    // AJsonRetorno receives the API's reply.
    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno);
    QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno);
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

    // The API's payment status text as its code: 1 pending, 2 paid, 3 denied, 4 expired,
    // 5 cancelled or voided, 6 not finished, 7 authorised, 8 chargeback, 0 anything else.
    static int RetornaStatusTransacao(const QString& AStatus);

    platform::data::Query TPedido;

private:
    enum class Op { Criar, Atualizar, Consultar, Excluir, PagamentoIDLink, PagamentoOrderNumber, Capturar, Cancelar };
    QString executa(Op op, const QString& AIdPedido, QString& AJsonRetorno);
    void AtualizaTokenCheckout(TQuilloraCheckoutConn& conn, const QString& idApi, const QString& AIdPedido, bool forcar);
    bool AutorizacaoVigente(double pedido);
    void GravaLinkPagamento(QChar letra, const QString& retorno);
    void GravaPagamentosLink(const QString& retorno);
    void GravaPagamentoPedido(const QString& retorno);
    void GravaTransacaoCartao(bool captura, const QString& retorno);
    void descricoes(QString& produtos, QString& somenteProdutos);
    double pedido_ = 0;
};

}  // namespace integrations
