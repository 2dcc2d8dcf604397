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

TReclassificacao::TReclassificacao()
{
    auto& h = TReclassificacaoQ.SQL;
    h.Add("select p.codigo_empresa, p.data_emissao data, 'ROM' || r.sequencial_romaneio documento");
    h.Add("  from norva_ven.pedido p");
    h.Add("  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio");
    h.Add(" where :tipo = 'FAT'");
    h.Add("   and p.sequencial_romaneio = :id_reclassificacao");
    h.Add("   and exists (select 1 from norva_ven.item_pedido ip");
    h.Add("                 join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
    h.Add("                where ip.sequencial_pedido = p.sequencial_pedido)");
    h.Add(" order by data, documento");

    auto& i = TItemReclassificacao.SQL;
    i.Add("select po.codigo_produto codigo_produto_origem, l.codigo_almoxarifado codigo_almoxarifado_origem,");
    i.Add("       ' ' id_endereco_origem, pd.codigo_produto codigo_produto_destino,");
    i.Add("       l.codigo_almoxarifado codigo_almoxarifado_destino, ' ' id_endereco_destino,");
    i.Add("       count(*) quantidade, sum(l.peso) peso");
    i.Add("  from norva_ven.pedido p");
    i.Add("  join norva_ven.item_pedido ip on ip.sequencial_pedido = p.sequencial_pedido");
    i.Add("  join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
    i.Add("  join norva_ven.produto po on po.sequencial_produto = l.sequencial_produto");
    i.Add("  join norva_ven.produto pd on pd.sequencial_produto = ip.sequencial_produto");
    i.Add(" where :tipo = 'FAT'");
    i.Add("   and p.sequencial_romaneio = :id_reclassificacao");
    i.Add("   and po.codigo_produto <> pd.codigo_produto");
    i.Add(" group by po.codigo_produto, l.codigo_almoxarifado, pd.codigo_produto");
    i.Add(" order by 1, 4");
}

QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno)
{
    // The production, invoice and deboning reclassifications have no caller in this module.
    if (ATipoReclassificacao != QLatin1String("FAT"))
        return QStringLiteral("Tipo de reclassificação não disponível: ") + ATipoReclassificacao;

    auto conexao = std::make_unique<TConexao>();
    struct Fecha {
        TReclassificacao& r;
        ~Fecha() { r.TReclassificacaoQ.Close(); r.TItemReclassificacao.Close(); }
    } fecha{*this};

    if (!conexao->RecursoHabilitado(kApi, kRecurso)) return QStringLiteral("OK");
    try {
        bool numero = false;
        const double id = AId_Reclassificacao.trimmed().toDouble(&numero);
        for (auto* q : {&TReclassificacaoQ, &TItemReclassificacao}) {
            q->Close();
            q->ParamByName("id_reclassificacao").SetAsFloat(numero ? id : 0);
            q->ParamByName("tipo").SetAsString(ATipoReclassificacao);
        }
        TReclassificacaoQ.Open();
        if (TReclassificacaoQ.IsEmpty()) return QStringLiteral("OK");
        TItemReclassificacao.Open();
        if (TItemReclassificacao.IsEmpty())
            return QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;

        platform::json::Object dados = platform::json::rowToJson(TReclassificacaoQ);
        dados.insert(QStringLiteral("itens"), platform::json::dataSetToJson(TItemReclassificacao));
        platform::json::Object documento;
        documento.insert(QStringLiteral("documento"), kRecurso);
        documento.insert(QStringLiteral("operacao"), TConexao::RetornaOperacao(AOperacao));
        documento.insert(QStringLiteral("id_integracao"), numero ? id : 0.0);
        documento.insert(QStringLiteral("dados"), dados);

        const QString servico = conexao->RetornaNomeServico(kApi, kRecurso);
        int status = 0;
        return conexao->RequestJson(kApi, QStringLiteral("I"), servico, AId_Reclassificacao, documento, status,
                                    AOperacao, AJsonRetorno);
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const EWebhook& e) {
        return e.texto();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

}  // namespace integrations
