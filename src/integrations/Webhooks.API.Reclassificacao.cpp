/*
 * Builds a stock reclassification document from the database and posts it to the webhook service.
 * The constructor loads two queries that take the same two parameters: one finds the header, the
 * other the products that turn into another product, with quantity and weight.
 * Post_Reclassificacao binds both, opens the items only when a header exists, nests the rows in
 * one JSON object and sends it through TConexao. Inside its try block, failures other than Abort
 * become the returned text.
 */
#include "integrations/Webhooks.API.Reclassificacao.h"

#include "integrations/IntegracaoConsole.h"
#include "integrations/Webhooks.API.Conn.h"
#include "platform/data/Errors.h"
#include "platform/json/DataSetConverter.h"

#include <memory>

namespace integrations {

namespace {

const QString kApi = QStringLiteral("QuilloraWebhooks");
const QString kRecurso = QStringLiteral("Reclassificacao");

}  // namespace

// Loads the SQL texts only; the values are bound for each call. Every branch of both unions tests
// :tipo and :id_reclassificacao, so a new type needs a branch in each query.
TReclassificacao::TReclassificacao()
{
    // One branch per type; only the branch of the bound type yields rows.
    auto& h = TReclassificacaoQ.SQL;
    h.Add("select * from (");
    // The prefix marks the type in the document text: id 57 gives 'OP57'.
    h.Add("select t.codigo_empresa, t.data_criacao data, 'OP' || t.id_tabela_pcp documento");
    h.Add("  from norva_pcp.tabela_pcp t");
    h.Add(" where :tipo = 'OP' and t.id_tabela_pcp = :id_reclassificacao and t.operacao = 'C'");
    // The exists tests are looser than the item query, which also drops pairs of equal products,
    // so a header can be found for which no item is left.
    h.Add("   and exists (select 1 from norva_pcp.ordem_producao op");
    h.Add("                 join norva_pcp.lote_entrada le on le.id_ordem_producao = op.id_ordem_producao");
    h.Add("                 join norva_ven.produto pr on pr.sequencial_produto = le.sequencial_produto");
    h.Add("                where op.id_tabela_pcp = t.id_tabela_pcp and pr.tipo_item_fiscal is not null)");
    h.Add("union all");
    h.Add("select ne.codigo_empresa, ne.data_entrada data, 'NE' || ne.nota_entrada documento");
    h.Add("  from norva_mat.nota_entrada ne");
    h.Add(" where :tipo = 'NF' and ne.sequencial_nota_entrada = :id_reclassificacao");
    h.Add("   and exists (select 1 from norva_mat.item_entrada ie");
    h.Add("                 join norva_mat.recepcao_produto rp on rp.sequencial_item_entrada = ie.sequencial_item_entrada");
    h.Add("                 join norva_ven.composicao c on c.sequencial_produto_filho = rp.sequencial_produto");
    h.Add("                where ie.sequencial_nota_entrada = ne.sequencial_nota_entrada)");
    h.Add("union all");
    // A load list gives one row for each order that has boxes, all with the same documento, so the
    // final sort by data puts the earliest order first. The items, in contrast, are summed over
    // the whole load list.
    h.Add("select p.codigo_empresa, p.data_emissao data, 'ROM' || r.sequencial_romaneio documento");
    h.Add("  from norva_ven.pedido p");
    h.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    h.Add(" where :tipo = 'FAT'");
    h.Add("   and p.sequencial_romaneio = :id_reclassificacao");
    h.Add("   and exists (select 1 from norva_ven.item_pedido ip");
    h.Add("                 join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
    h.Add("                where ip.sequencial_pedido = p.sequencial_pedido)");
    h.Add("union all");
    h.Add("select t.codigo_empresa, t.data_criacao data, 'EP' || t.id_tabela_pcp documento");
    h.Add("  from norva_pcp.tabela_pcp t");
    h.Add(" where :tipo = 'EP' and t.id_tabela_pcp = :id_reclassificacao");
    h.Add("   and exists (select 1 from norva_pcp.ordem_producao op");
    h.Add("                 join norva_pec.pesagem_desossa pd on pd.id_ordem_producao = op.id_ordem_producao");
    h.Add("                 join norva_ven.composicao c on c.sequencial_produto = pd.sequencial_produto");
    h.Add("                where op.id_tabela_pcp = t.id_tabela_pcp)");
    h.Add(") x order by data, documento");

    auto& i = TItemReclassificacao.SQL;
    i.Add("select * from (");
    // Production: the order's product becomes the product of each batch it produced.
    i.Add("select po.codigo_produto codigo_produto_origem, le.codigo_almoxarifado codigo_almoxarifado_origem,");
    i.Add("       ' ' id_endereco_origem, pd.codigo_produto codigo_produto_destino,");
    i.Add("       le.codigo_almoxarifado codigo_almoxarifado_destino, ' ' id_endereco_destino,");
    // Each batch counts as one: two batches with peso 12.5 and 13 in the same warehouse give
    // quantidade 2 and peso 25.5.
    i.Add("       count(*) quantidade, sum(le.peso) peso");
    i.Add("  from norva_pcp.ordem_producao op");
    i.Add("  join norva_pcp.tabela_pcp t on t.id_tabela_pcp = op.id_tabela_pcp and t.operacao = 'C'");
    i.Add("  join norva_pcp.lote_entrada le on le.id_ordem_producao = op.id_ordem_producao");
    i.Add("  join norva_ven.produto po on po.sequencial_produto = op.sequencial_produto");
    i.Add("  join norva_ven.produto pd on pd.sequencial_produto = le.sequencial_produto");
    i.Add(" where :tipo = 'OP' and op.id_tabela_pcp = :id_reclassificacao and pd.tipo_item_fiscal is not null");
    i.Add(" group by po.codigo_produto, le.codigo_almoxarifado, pd.codigo_produto");
    i.Add("union all");
    // Invoice: the composition's parent becomes the received product; a unit product counts
    // its received quantity, a weighed one 1, unless the composition says how many.
    i.Add("select pp.codigo_produto, ie.codigo_almoxarifado, ' ', pr.codigo_produto, ie.codigo_almoxarifado, ' ',");
    // Without a composition quantity, three receipts of a 'KG' product add up to 3, and receipts
    // of 10 and 5 of a unit product to 15. With a composition quantity of 2, two receipts give 4,
    // whatever the unit.
    i.Add("       sum(coalesce(c.quantidade, case when pr.codigo_unidade_medida = 'KG' then 1 else rp.quantidade end)),");
    i.Add("       sum(rp.peso)");
    i.Add("  from norva_mat.item_entrada ie");
    i.Add("  join norva_mat.recepcao_produto rp on rp.sequencial_item_entrada = ie.sequencial_item_entrada");
    i.Add("  join norva_ven.composicao c on c.sequencial_produto_filho = rp.sequencial_produto");
    i.Add("  join norva_ven.produto pp on pp.sequencial_produto = c.sequencial_produto");
    i.Add("  join norva_ven.produto pr on pr.sequencial_produto = rp.sequencial_produto");
    i.Add(" where :tipo = 'NF' and ie.sequencial_nota_entrada = :id_reclassificacao");
    i.Add(" group by pp.codigo_produto, ie.codigo_almoxarifado, pr.codigo_produto");
    i.Add("union all");
    // Load list: each box's product becomes the product of the order item it was shipped for.
    i.Add("select po.codigo_produto, l.codigo_almoxarifado, ' ', pd.codigo_produto, l.codigo_almoxarifado, ' ',");
    i.Add("       count(*), sum(l.peso)");
    i.Add("  from norva_ven.pedido p");
    i.Add("  join norva_ven.item_pedido ip on ip.sequencial_pedido = p.sequencial_pedido");
    i.Add("  join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
    // po is the product in the box, thus the origin; pd is the product ordered, thus the
    // destination.
    i.Add("  join norva_ven.produto po on po.sequencial_produto = l.sequencial_produto");
    i.Add("  join norva_ven.produto pd on pd.sequencial_produto = ip.sequencial_produto");
    i.Add(" where :tipo = 'FAT'");
    i.Add("   and p.sequencial_romaneio = :id_reclassificacao");
    i.Add(" group by po.codigo_produto, l.codigo_almoxarifado, pd.codigo_produto");
    i.Add("union all");
    // Deboning: each composition child leaving stock becomes the product the order produced.
    i.Add("select pf.codigo_produto, op.codigo_almoxarifado, ' ', po.codigo_produto, op.codigo_almoxarifado, ' ',");
    // The aliases change roles here: pd is the weighing, pf the origin product and po the
    // destination. The weight summed is that of the weighing, not of the stock movement.
    i.Add("       count(*), sum(pd.peso)");
    i.Add("  from norva_pcp.ordem_producao op");
    i.Add("  join norva_pec.pesagem_desossa pd on pd.id_ordem_producao = op.id_ordem_producao");
    i.Add("  join norva_ven.composicao c on c.sequencial_produto = pd.sequencial_produto");
    // An inner join: a composition child without a matching movement for this weighing adds no
    // row.
    i.Add("  join norva_mat.movimento_estoque m on m.id_pesagem_desossa = pd.id_pesagem_desossa");
    i.Add("       and m.sequencial_produto = c.sequencial_produto_filho");
    i.Add("  join norva_ven.produto pf on pf.sequencial_produto = c.sequencial_produto_filho");
    i.Add("  join norva_ven.produto po on po.sequencial_produto = op.sequencial_produto");
    i.Add(" where :tipo = 'EP' and op.id_tabela_pcp = :id_reclassificacao");
    i.Add("   and m.classificacao = 'R' and m.tipo_movimento = 'S' and m.quantidade > 0");
    i.Add(" group by pf.codigo_produto, op.codigo_almoxarifado, po.codigo_produto");
    // Drops whatever kept its product: of the pairs 101 to 101 and 101 to 205, only the second is
    // sent.
    i.Add(") x where codigo_produto_origem <> codigo_produto_destino");
    i.Add(" order by codigo_produto_origem, codigo_produto_destino");
}

// A result of "OK" covers both a document accepted under AJsonRetorno "N" and the cases with
// nothing to send. With another AJsonRetorno, success returns the service's whole reply, so a
// caller cannot compare that with "OK".
QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno)
{
    // Stands outside the try, as does the resource check below, so an exception from either
    // reaches the caller as an exception and not as text.
    auto conexao = std::make_unique<TConexao>();
    // Closes both queries on every way out, early returns and exceptions included; their rows
    // cannot be read after the call.
    struct Fecha {
        TReclassificacao& r;
        ~Fecha() { r.TReclassificacaoQ.Close(); r.TItemReclassificacao.Close(); }
    } fecha{*this};

    if (!conexao->RecursoHabilitado(kApi, kRecurso)) return QStringLiteral("OK");
    try {
        bool numero = false;
        // Surrounding blanks are accepted, so " 123 " binds 123; a text that is no number is bound
        // as 0 and would also go out as id_integracao 0.
        const double id = AId_Reclassificacao.trimmed().toDouble(&numero);
        for (auto* q : {&TReclassificacaoQ, &TItemReclassificacao}) {
            // Closed before binding, because the queries are members and the same object can be
            // used for several calls.
            q->Close();
            q->ParamByName("id_reclassificacao").SetAsFloat(numero ? id : 0);
            q->ParamByName("tipo").SetAsString(ATipoReclassificacao);
        }
        TReclassificacaoQ.Open();
        // No header means that the record does not qualify for this type, which is not an error. A
        // header without items is reported, by the text below.
        if (TReclassificacaoQ.IsEmpty()) return QStringLiteral("OK");
        TItemReclassificacao.Open();
        if (TItemReclassificacao.IsEmpty())
            return QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;

        platform::json::Object dados = platform::json::rowToJson(TReclassificacaoQ);
        // The items go inside dados, next to the header's own columns, and not at the top level of
        // the document.
        dados.insert(QStringLiteral("itens"), platform::json::dataSetToJson(TItemReclassificacao));
        platform::json::Object documento;
        documento.insert(QStringLiteral("documento"), kRecurso);
        documento.insert(QStringLiteral("operacao"), TConexao::RetornaOperacao(AOperacao));
        documento.insert(QStringLiteral("id_integracao"), numero ? id : 0.0);
        documento.insert(QStringLiteral("dados"), dados);

        const QString servico = conexao->RetornaNomeServico(kApi, kRecurso);
        int status = 0;
        // The request letter is fixed, so the call is a POST whatever AOperacao says; AOperacao
        // shows only in the document's operacao field and in the log. The HTTP status is not
        // passed on: the returned text is the whole report.
        return conexao->RequestJson(kApi, QStringLiteral("I"), servico, AId_Reclassificacao, documento, status,
                                    AOperacao, AJsonRetorno);
    } catch (const platform::data::Abort&) {
        // Kept ahead of the general handler so that an Abort goes on to the caller and is not
        // returned as text.
        throw;
    } catch (const EWebhook& e) {
        return e.texto();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

}  // namespace integrations
