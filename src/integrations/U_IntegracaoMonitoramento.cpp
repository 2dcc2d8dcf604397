/*
 * Builds a load's trip from the database, sends it or its cancellation to Ravex over SOAP and
 * records the outcome on the romaneio row. Both public calls run through chamaMonitoramento, which
 * reads the company's parameters, makes the call passed in as a lambda, turns the reply into an
 * XML text copy and then runs the recording lambda. The trip is filled top down, from
 * PreencherViagem through preencheNotas and preencheItens to resumoLotes, and the invoices' weight
 * and value sums come back up by reference. The reply's code has to be set before recording,
 * because the recording routines decide by its sign what to write.
 */
#include "integrations/U_IntegracaoMonitoramento.h"

#include "framework/U_NORVA.h"
#include "integrations/ConfiguracaoRede.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace integrations {

using platform::data::Query;
using ravex::Elemento;
using ravex::Objeto;
using ravex::TipoElemento;

namespace {

// Shared by GerarXMLSoapViagem, which adds it when given a folder, and ArquivoUltimoEnvioViagem,
// which tells callers where to look. Both must use this one name or the last request could not be
// found again.
const char* const kArquivoEnvio = "XMLEnvioViagem.xml";

// Anything other than ImportarViagem is named CancelarViagem, so a new TServico value needs its
// own branch here.
QString nomeServico(TServico s) { return s == TServico::ImportarViagem ? QStringLiteral("ImportarViagem") : QStringLiteral("CancelarViagem"); }

// The defaults are what a company without a parameters row gets: inactive, with empty texts, so
// callers stop at `ativa` before looking at the rest.
struct Configuracao {
    bool ativa = false;
    QString url, usuario, senha, anomalia;
};

// Reads one row by company and takes the first if there are several. It judges nothing beyond
// `ativa`; whether the texts are usable is left to faltaConfiguracao.
Configuracao leConfiguracao(double AEmpresa)
{
    Query q;
    q.SQL.Add("select utiliza_monitoramento_viagem, layout_integracao, web_service_url, web_service_host, web_service_usuario,");
    q.SQL.Add("       web_service_senha, codigo_cancelamento, caminho_exportacao_xml");
    q.SQL.Add("  from norva_ven.parametros where codigo_empresa = :codigo_empresa");
    q.ParamByName("codigo_empresa").SetAsFloat(AEmpresa);
    q.Open();
    Configuracao c;
    if (q.IsEmpty()) return c;
    // Both conditions must hold: the flag is 1 and the layout is exactly "R". With flag 1 and
    // another layout the company counts as not using this sender, and no message is raised for it.
    c.ativa = q.FieldByName("utiliza_monitoramento_viagem").AsInteger() == 1 && q.FieldByName("layout_integracao").AsString() == QLatin1String("R");
    // Only the URL is trimmed, so one made of blanks becomes empty and is reported as missing. The
    // user and password go on exactly as stored.
    c.url = q.FieldByName("web_service_url").AsString().trimmed();
    c.usuario = q.FieldByName("web_service_usuario").AsString();
    c.senha = q.FieldByName("web_service_senha").AsString();
    // Used by the cancellation alone. faltaConfiguracao does not check it, so an empty code does
    // not block a call.
    c.anomalia = q.FieldByName("codigo_cancelamento").AsString();
    return c;
}

// The message of a configuration that cannot be used; empty when it can.
QString faltaConfiguracao(const Configuracao& c)
{
    // The first gap found is the one reported: with the URL and the password both missing, the
    // message speaks of the URL, and the password comes up once that is filled in.
    if (c.url.isEmpty()) return QStringLiteral("URL do webservice não está parametrizado!");
    if (c.usuario.isEmpty()) return QStringLiteral("O Usuário do webservice não está parametrizado!");
    if (c.senha.isEmpty()) return QStringLiteral("A Senha do webservice não está parametrizado!");
    return {};
}

// The type stored by each of these setters matters later: textoCopia picks the text format from
// it, so a number stored as text is copied as it stands, while a double goes through textoDecimal.
void defineTexto(Objeto& o, const char* nome, const QString& v) { o[QString::fromLatin1(nome)].valor = v; }
void defineInteiro(Objeto& o, const char* nome, qint64 v) { o[QString::fromLatin1(nome)].valor = v; }
void defineDecimal(Objeto& o, const char* nome, double v) { o[QString::fromLatin1(nome)].valor = v; }
void defineData(Objeto& o, const char* nome, const QDateTime& v)
{
    // An invalid date leaves the element as the object's factory made it, so a missing date is not
    // turned into a made-up one.
    if (v.isValid()) o[QString::fromLatin1(nome)].valor = v;
}
// A sum written with one decimal and the point, as the service expects it.
void defineSoma(Objeto& o, const char* nome, double v) { o[QString::fromLatin1(nome)].valor = QString::number(v, 'f', 1); }
// A sum of money keeps its cents.
void defineSomaValor(Objeto& o, const char* nome, double v) { o[QString::fromLatin1(nome)].valor = QString::number(v, 'f', 2); }

// The orders of the load that count: those of the load itself when it holds no trans-shipment,
// and those of the trans-shipment loads whose master it is.
const char* const kPedidosDaCarga =
    "  from norva_ven.pedido p"
    "  join norva_ven.romaneio r on r.sequencial_romaneio = p.sequencial_romaneio"
    "  join norva_mat.nota_saida ns on ns.sequencial_pedido = p.sequencial_pedido and ns.situacao = 'I'"
    "  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente"
    " where ((r.sequencial_romaneio = :romaneio and nvl(r.possui_romaneio_transbordo, 0) = 0)"
    "        or (r.sequencial_romaneio_mestre = :romaneio and nvl(r.transbordo_carga, 0) = 1))";

// What the order's batches say of one product: the batch items' weight and the batches' tare,
// the weight shipped (for when no batch was weighed), and the earliest validity and production.
struct ResumoLotes {
    // `peso` and `tara` add up over the batch rows, `pesoExpedido` over the order items. The two
    // are alternatives in pesoTotalBruto and are not added together.
    double peso = 0, tara = 0, pesoExpedido = 0;
    QDateTime validoAte, fabricadoEm;
    // A zero batch weight means nothing was weighed, and then the tare is ignored too. With peso
    // 50 and tara 2 the result is 52; with peso 0, tara 2 and pesoExpedido 48 it is 48.
    double pesoTotalBruto() const { return peso == 0 ? pesoExpedido : tara + peso; }
};

// Summarises one product of one order in a single pass. The left joins give one row per batch, or
// one row with null batch columns for an item without batches, so item figures and batch figures
// must be added under different rules.
ResumoLotes resumoLotes(double pedido, double produto)
{
    Query q;
    q.SQL.Add("select i.sequencial_item_pedido, i.modo_embarque, nvl(i.quantidade_peso, 0) quantidade_peso,");
    q.SQL.Add("       nvl(i.quantidade_peso_bruto, 0) quantidade_peso_bruto, nvl(i.quantidade_faturar, 0) quantidade_faturar,");
    q.SQL.Add("       nvl(pr.peso_embalagem_individual, 0) embalagem_individual, nvl(pr.peso_embalagem, 0) embalagem,");
    q.SQL.Add("       nvl(pr.peso_embalagem_coletiva, 0) embalagem_coletiva, nvl(pr.quantidade_embalagem, 0) quantidade_embalagem,");
    q.SQL.Add("       nvl(pr.tara_producao, 0) tara_producao, pr.classificacao_expedicao, l.id_item_pedido_lote,");
    q.SQL.Add("       nvl(l.peso, 0) peso_lote, nvl(l.quantidade, 0) quantidade_lote, le.tara_total, le.data_validade, le.data_producao");
    q.SQL.Add("  from norva_ven.item_pedido i");
    q.SQL.Add("  join norva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto");
    q.SQL.Add("  left join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = i.sequencial_item_pedido");
    q.SQL.Add("  left join norva_pcp.lote_entrada le on le.id_lote_entrada = l.id_lote");
    q.SQL.Add(" where i.sequencial_pedido = :pedido and i.sequencial_produto = :produto");
    q.SQL.Add(" order by i.sequencial_item_pedido, l.id_item_pedido_lote");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.ParamByName("produto").SetAsFloat(produto);
    q.Open();
    ResumoLotes r;
    // Two tares are gathered side by side, the recorded one and one worked out from the packaging,
    // because which of them counts is known only after the last row.
    bool temTaraTotal = false;
    double taraCalculada = 0;
    // Starts at a value no item is expected to have, so the first row is taken as a new item. The
    // check in the loop relies on the query's order by sequencial_item_pedido, which keeps an
    // item's batches together.
    double itemAnterior = -1;
    // Keeps the earliest date seen. Nulls are skipped, and an invalid `atual` means none was found
    // yet, so a product whose batches have no dates ends with an invalid one.
    const auto menor = [](QDateTime& atual, const platform::data::Field& f) {
        if (f.IsNull()) return;
        const QDateTime d = f.AsDateTime();
        if (!atual.isValid() || d < atual) atual = d;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        const auto n = [&q](const char* c) { return q.FieldByName(QString::fromLatin1(c)).AsFloat(); };
        // The weight shipped is the item's, once however many batches it has.
        if (n("sequencial_item_pedido") != itemAnterior) {
            itemAnterior = n("sequencial_item_pedido");
            // In mode "B" the item's gross weight is taken as it is; adding packaging to it would
            // count the packaging twice.
            if (q.FieldByName("modo_embarque").AsString() == QLatin1String("B")) {
                r.pesoExpedido += n("quantidade_peso_bruto");
            } else {
                // Otherwise gross is net plus packaging per invoiced unit, except for class "CCO",
                // which stays net. With net 100, individual 0.1 times 10 per package, package 0.5,
                // production tare 0.2 and 20 units, the addition is (1 + 0.5 + 0.2) * 20 = 34,
                // giving 134.
                r.pesoExpedido += n("quantidade_peso");
                if (q.FieldByName("classificacao_expedicao").AsString() != QLatin1String("CCO"))
                    r.pesoExpedido += (n("embalagem_individual") * n("quantidade_embalagem") + n("embalagem") + n("tara_producao")) *
                                      n("quantidade_faturar");
            }
        }
        r.peso += n("peso_lote");
        // tara_total is the one figure selected without nvl, so that a missing tare can be told
        // from a recorded zero. A recorded zero also sets the flag.
        if (!q.FieldByName("tara_total").IsNull()) {
            temTaraTotal = true;
            r.tara += n("tara_total");
        }
        // Individual packaging is multiplied by the batch quantity, while the package and the
        // collective one are added once per row: 12 * 0.05 + 0.3 + 0.2 = 1.1.
        taraCalculada += n("quantidade_lote") * n("embalagem_individual") + n("embalagem") + n("embalagem_coletiva");
        menor(r.validoAte, q.FieldByName("data_validade"));
        menor(r.fabricadoEm, q.FieldByName("data_producao"));
    }
    // One recorded tare is enough to drop the calculated total. Batches without a recorded tare
    // then add nothing; the two kinds are not mixed.
    if (!temTaraTotal) r.tara = taraCalculada;
    return r;
}

// Appends the invoice's product lines to its "Itens" list. `pedido` is needed beside the invoice
// because batches hang on the order's items, not on the invoice's.
void preencheItens(Objeto& nota, double notaSaida, double pedido)
{
    Query q;
    q.SQL.Add("select isp.quantidade, isp.peso, isp.valor_unitario, pr.codigo_produto, pr.descricao, um.descricao unidade,");
    q.SQL.Add("       isp.sequencial_produto");
    q.SQL.Add("  from norva_ven.item_saida_produto isp");
    q.SQL.Add("  join norva_ven.produto pr on pr.sequencial_produto = isp.sequencial_produto");
    q.SQL.Add("  left join norva_mat.unidade_medida um on um.codigo_unidade_medida = pr.codigo_unidade_medida");
    q.SQL.Add(" where isp.sequencial_nota_saida = :nota order by isp.sequencial_produto");
    q.ParamByName("nota").SetAsFloat(notaSaida);
    q.Open();
    // A reference into `nota`, so what is appended below lands in the invoice itself and needs no
    // copying back.
    Elemento& itens = nota[QStringLiteral("Itens")];
    // Raised before use, so the lines are numbered from 1 in product order, whatever numbers the
    // database holds.
    int linha = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        Objeto i = ravex::novoItem();
        defineInteiro(i, "Sequencia", ++linha);
        defineTexto(i, "Codigo", q.FieldByName("codigo_produto").AsString());
        defineTexto(i, "Descricao", q.FieldByName("descricao").AsString());
        defineTexto(i, "Unidade", q.FieldByName("unidade").AsString());
        defineDecimal(i, "Quantidade", q.FieldByName("quantidade").AsFloat());
        defineDecimal(i, "ValorUnitario", q.FieldByName("valor_unitario").AsFloat());
        defineDecimal(i, "PesoUnitario", q.FieldByName("peso").AsFloat());
        defineDecimal(i, "PesoTotalLiquido", q.FieldByName("peso").AsFloat());
        const ResumoLotes lotes = resumoLotes(pedido, q.FieldByName("sequencial_produto").AsFloat());
        defineDecimal(i, "PesoTotalBruto", lotes.pesoTotalBruto());
        defineDecimal(i, "PesoLiquidoUnitario", 0);
        defineDecimal(i, "CubagemUnitaria", 0);
        // A single blank, not an empty text: textoCopia's result is then not empty and the copy
        // shows the element with content.
        defineTexto(i, "Lote", QStringLiteral(" "));
        defineData(i, "ValidoAte", lotes.validoAte);
        defineData(i, "FabricadoEm", lotes.fabricadoEm);
        // Whole days left, a part of a day not counted.
        if (lotes.validoAte.isValid()) defineInteiro(i, "DiasValidade", QDateTime::currentDateTime().secsTo(lotes.validoAte) / 86400);
        // The item is moved into the list, so every value has to be set before this point.
        itens.membros.push_back(std::move(i));
    }
}

// One delivery's invoices: those of its place (or of the customer's address for orders
// without one), each once; only orders with a representative. Their gross weights
// and values are summed into `peso` and `valor`.
void preencheNotas(Objeto& entrega, double romaneio, const platform::data::Value& local, double cliente, const QDateTime& estimativa,
                   double& peso, double& valor)
{
    Query q;
    q.SQL.Add("select nvl(p.ordem_carregamento, 0) sequencia, ns.nota_saida, ns.serie, c.razao_social, ns.peso_bruto, ns.peso_liquido,");
    q.SQL.Add("       ns.valor_total, ns.observacoes_corpo, ns.observacoes_adicionais, p.codigo_representante,");
    q.SQL.Add("       rep.razao_social nome_vendedor, rep.fone, rep.e_mail, ns.sequencial_nota_saida, p.sequencial_pedido");
    // The extra join is put in by text replacement, which acts on every match of " where ". The
    // shared clause must therefore keep exactly one, with a blank on both sides. Being an inner
    // join, it is what drops the orders without a representative.
    q.SQL.Add(QString::fromLatin1(kPedidosDaCarga)
                  .replace(QStringLiteral(" where "),
                           QStringLiteral(" join norva_fin.representante rep on rep.codigo_representante = p.codigo_representante where ")));
    // Each invoice under the one delivery of its order's place: a place's own, else the
    // customer's address.
    if (local.isNull()) {
        // A null place needs its own condition, because comparing the column with a null parameter
        // would match no row in SQL. The customer then takes over as the key.
        q.SQL.Add("   and p.codigo_cliente = :cliente and p.id_local_entrega is null");
        q.ParamByName("cliente").SetAsFloat(cliente);
    } else {
        q.SQL.Add("   and p.id_local_entrega = :local");
        q.ParamByName("local").SetAsFloat(local.toDouble());
    }
    q.SQL.Add(" order by ns.sequencial_nota_saida");
    q.ParamByName("romaneio").SetAsFloat(romaneio);
    q.Open();
    Elemento& notas = entrega[QStringLiteral("NotasFiscais")];
    for (q.First(); !q.Eof(); q.Next()) {
        Objeto n = ravex::novaNotaFiscal();
        defineInteiro(n, "Sequencia", q.FieldByName("sequencia").AsInteger());
        // Goes through qint64 because QString::number on a double keeps six significant digits:
        // 1234567 would come out as 1.23457e+06.
        defineTexto(n, "Numero", QString::number(qint64(q.FieldByName("nota_saida").AsFloat())));
        defineInteiro(n, "Serie", q.FieldByName("serie").AsInteger());
        defineTexto(n, "TipoOperacao", QStringLiteral("E"));
        defineTexto(n, "Referencia", q.FieldByName("razao_social").AsString());
        defineData(n, "EstimativaInicio", estimativa);
        defineData(n, "EstimativaFim", estimativa);
        defineDecimal(n, "Peso", q.FieldByName("peso_bruto").AsFloat());
        defineDecimal(n, "PesoLiquido", q.FieldByName("peso_liquido").AsFloat());
        defineDecimal(n, "Cubagem", 0);
        defineDecimal(n, "Valor", q.FieldByName("valor_total").AsFloat());
        // The blank is added even when both notes are empty, so the text is then a single blank.
        defineTexto(n, "Observacoes", q.FieldByName("observacoes_corpo").AsString() + QLatin1Char(' ') +
                                          q.FieldByName("observacoes_adicionais").AsString());
        defineTexto(n, "CodigoVendedor", QString::number(qint64(q.FieldByName("codigo_representante").AsFloat())));
        // These roles are filled with a blank, unlike the seller's fields, which come from the
        // representative joined above.
        for (const char* c : {"CodigoPromotor", "CodigoSupervisor", "CodigoGerente", "NomeSupervisor", "FoneSupervisor", "EmailSupervisor",
                              "NomePromotor", "FonePromotor", "EmailPromotor", "NomeGerente", "FoneGerente", "EmailGerente"})
            defineTexto(n, c, QStringLiteral(" "));
        defineTexto(n, "NomeVendedor", q.FieldByName("nome_vendedor").AsString());
        defineTexto(n, "FoneVendedor", q.FieldByName("fone").AsString());
        defineTexto(n, "EmailVendedor", q.FieldByName("e_mail").AsString());
        defineInteiro(n, "DivisaoEmpresarial", 1);
        preencheItens(n, q.FieldByName("sequencial_nota_saida").AsFloat(), q.FieldByName("sequencial_pedido").AsFloat());
        // Added to what the caller passes in and never reset here, so the caller must start each
        // delivery from zero.
        peso += q.FieldByName("peso_bruto").AsFloat();
        valor += q.FieldByName("valor_total").AsFloat();
        notas.membros.push_back(std::move(n));
    }
}

// The copy's text of a value: Booleans as True/False, dates with a blank, decimals with the point.
QString textoCopia(const Elemento& e)
{
    // An element without a value gives an empty text, which the serializer writes as an element
    // without content.
    if (!e.valor) return {};
    QString texto;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The last branch takes whatever is not named before it and treats it as a decimal. A
            // new value type needs its own branch above it.
            if constexpr (std::is_same_v<V, QString>) texto = v;
            else if constexpr (std::is_same_v<V, qint64>) texto = QString::number(v);
            else if constexpr (std::is_same_v<V, bool>) texto = v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<V, QDateTime>) texto = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else texto = ravex::textoDecimal(v);
        },
        *e.valor);
    return texto;
}

}  // namespace

// Calls itself for lists, so one routine writes the whole tree: trip, deliveries, invoices, items.
// Plain elements are named by `nome`, while the objects inside a list are wrapped in an element
// named by their `tipo`.
void SerializarObjetoXMLViagem(QXmlStreamWriter& APai, const Objeto& AObjeto, TServico, bool)
{
    for (const Elemento& e : AObjeto.elementos) {
        APai.writeStartElement(e.nome);
        if (e.tipo == TipoElemento::Lista) {
            for (const Objeto& m : e.membros) {
                APai.writeStartElement(m.tipo);
                SerializarObjetoXMLViagem(APai, m, TServico::ImportarViagem, false);
                APai.writeEndElement();
            }
        } else {
            const QString t = textoCopia(e);
            // The start and end tags are written even without a text, so the copy shows which
            // fields went without a value.
            if (!t.isEmpty()) APai.writeCharacters(t);
        }
        APai.writeEndElement();
    }
}

// Builds the copy from the object tree, not from what went over the wire, so it is a readable
// record and not the exact message. The password parameter is left unnamed and cannot reach the
// text.
void GerarXMLSoapViagem(const Objeto& AObjeto, const QString& ALogin, const QString&, QString& ACopia, const QString& ANamespace,
                        bool ARetorno, TServico AServico, const QString& ACaminho)
{
    QString corpo;
    QXmlStreamWriter w(&corpo);
    const QString soap = QStringLiteral("schemas.xmlsoap.org/soap/envelope/");
    // Written before any element is open, these declarations are held by QXmlStreamWriter for the
    // next start element and so end up on Envelope.
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeNamespace(QStringLiteral("www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeNamespace(QStringLiteral("www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeStartElement(QStringLiteral("Body"));
    const QString operacao = nomeServico(AServico) + (ARetorno ? QStringLiteral("Response") : QString());
    w.writeStartElement(operacao);
    // Has to follow the start of the operation directly: its tag is still open then, so the
    // declaration lands on it. After a child element it would land elsewhere.
    w.writeDefaultNamespace(ANamespace);
    if (!ARetorno) {
        w.writeTextElement(QStringLiteral("Login"), ALogin);
        // The copy never holds the password.
        w.writeEmptyElement(QStringLiteral("Senha"));
    }
    // A request is wrapped by its object's type. A reply repeats the operation name, so
    // ImportarViagemResponse holds another ImportarViagemResponse.
    w.writeStartElement(ARetorno ? operacao : AObjeto.tipo);
    SerializarObjetoXMLViagem(w, AObjeto, AServico, ARetorno);
    // The four ends close, in order, the payload, the operation, Body and Envelope. An element
    // opened above needs its own end here.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    // The writer is not asked for a document start, so the prolog is put in front by hand. It says
    // utf-8, which is what toUtf8 below writes to the file.
    ACopia = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + corpo;

    // ACopia is complete by now, so an empty path still gives the caller the text. Copies of
    // replies are made this way.
    if (ACaminho.isEmpty()) return;
    const QFileInfo alvo(ACaminho);
    QString arquivo;
    // A folder gets the fixed file name, and any other path is taken as a file whose folder must
    // exist. If neither fits, `arquivo` stays empty and nothing is saved, without an error.
    if (alvo.isDir()) arquivo = QDir(ACaminho).filePath(QString::fromLatin1(kArquivoEnvio));
    else if (alvo.dir().exists() && !alvo.fileName().isEmpty()) arquivo = ACaminho;
    if (!arquivo.isEmpty()) platform::files::GravaArquivo(arquivo, ACopia.toUtf8());
}

// Fills the trip in three steps: the header from the load row, one date for everything, then the
// deliveries with their invoices. The total value is known only after the last delivery, so it is
// set at the end.
void PreencherViagem(Objeto& AViagem, double ARomaneio)
{
    Query t;
    t.SQL.Add("select r.sequencial_romaneio, e.cgc, r.sequencial_transportadora, ci.codigo_ibge, rv.id_regiao_venda,");
    t.SQL.Add("       rv.descricao regiao, par.temperatura_minima, par.temperatura_maxima, f.nome motorista, en.fone,");
    t.SQL.Add("       r.placa_veiculo, par.tipo_monitoramento, pe.peso_bruto");
    t.SQL.Add("  from norva_ven.romaneio r");
    t.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = r.codigo_empresa");
    t.SQL.Add("  join norva_fin.cidade ci on ci.id_cidade = e.id_cidade");
    t.SQL.Add("  join norva_fin.regiao_venda rv on rv.id_regiao_venda = r.id_regiao_venda");
    t.SQL.Add("  join norva_ven.parametros par on par.codigo_empresa = r.codigo_empresa");
    t.SQL.Add("  left join norva_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista");
    t.SQL.Add("  left join norva_ven.entidade en on en.id_entidade = f.id_entidade");
    t.SQL.Add("  left join norva_pec.pesagem pe on pe.id_pesagem = r.id_pesagem");
    t.SQL.Add(" where r.sequencial_romaneio = :romaneio");
    t.ParamByName("romaneio").SetAsFloat(ARomaneio);
    t.Open();
    // The company, city, region and parameters are inner joins, so a load lacking one of them
    // gives no row and the header fields are left unset. The deliveries below are read all the
    // same.
    if (!t.IsEmpty()) {
        defineTexto(AViagem, "Identificador", QString::number(qint64(ARomaneio)));
        for (const char* c : {"IdCliente", "IdEmbarcador", "IdUnidade", "IdCooperativa", "ViagemPrioritaria"}) defineInteiro(AViagem, c, 0);
        defineTexto(AViagem, "CNPJUnidade", t.FieldByName("cgc").AsString());
        defineInteiro(AViagem, "IdTransportadora", qint64(t.FieldByName("sequencial_transportadora").AsFloat()));
        defineTexto(AViagem, "CodigoOrigem", t.FieldByName("codigo_ibge").AsString());
        defineTexto(AViagem, "Origem", QStringLiteral(" "));
        defineTexto(AViagem, "CodigoDestino", QString::number(qint64(t.FieldByName("id_regiao_venda").AsFloat())));
        defineTexto(AViagem, "Destino", t.FieldByName("regiao").AsString());
        defineInteiro(AViagem, "TemperaturaMinima", qint64(t.FieldByName("temperatura_minima").AsFloat()));
        defineInteiro(AViagem, "TemperaturaMaxima", qint64(t.FieldByName("temperatura_maxima").AsFloat()));
        defineTexto(AViagem, "Produto", QStringLiteral(" "));
        defineTexto(AViagem, "Observacoes", QStringLiteral(" "));
        defineTexto(AViagem, "Motorista", t.FieldByName("motorista").AsString());
        defineTexto(AViagem, "FoneMotorista", t.FieldByName("fone").AsString());
        defineTexto(AViagem, "Placa", t.FieldByName("placa_veiculo").AsString());
        defineTexto(AViagem, "Tipo", t.FieldByName("tipo_monitoramento").AsString());
        defineDecimal(AViagem, "Peso", t.FieldByName("peso_bruto").AsFloat());
        defineDecimal(AViagem, "Cubagem", 0);
    }

    // The latest delivery date of the load's orders dates every delivery.
    Query d;
    // An order without a delivery date counts with its invoice's exit date. With orders for the
    // 10th and the 12th, the trip and all its deliveries and invoices are dated the 12th.
    d.SQL.Add("select max(nvl(p.data_entrega, ns.data_saida)) estimativa");
    d.SQL.Add(kPedidosDaCarga);
    d.ParamByName("romaneio").SetAsFloat(ARomaneio);
    d.Open();
    const QDateTime estimativa = d.IsEmpty() ? QDateTime() : d.FieldByName("estimativa").AsDateTime();

    // One delivery per place: the order's delivery place, else the customer.
    Query e;
    // Grouping is by customer and place, so the other columns are wrapped in max() to be allowed
    // in the select. The loading order is thus the highest among the orders of that group.
    e.SQL.Add("select max(nvl(p.ordem_carregamento, 0)) sequencia, p.codigo_cliente, p.id_local_entrega,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then c.cgc else le.codigo_local end) codigo,");
    e.SQL.Add("       max(c.razao_social) referencia,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then c.latitude else le.latitude end) latitude,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then c.longitude else le.longitude end) longitude,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then c.endereco || ' ' || c.numero");
    e.SQL.Add("                else le.endereco || ' ' || le.numero end) endereco,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then c.bairro else le.bairro end) bairro,");
    e.SQL.Add("       max(case when p.id_local_entrega is null then cc.descricao else cl.descricao end) cidade");
    // The same text replacement as in preencheNotas, here with left joins, so that orders without
    // a delivery place stay in and take the customer's address.
    e.SQL.Add(QString::fromLatin1(kPedidosDaCarga)
                  .replace(QStringLiteral(" where "), QStringLiteral(" left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega"
                                                                     " left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade"
                                                                     " left join norva_fin.cidade cl on cl.id_cidade = le.id_cidade where ")));
    e.SQL.Add(" group by p.codigo_cliente, p.id_local_entrega");
    // Sorts by column position: loading order, customer, place. Moving a column in the select
    // changes the order of the deliveries.
    e.SQL.Add(" order by 1, 2, 3");
    e.ParamByName("romaneio").SetAsFloat(ARomaneio);
    e.Open();
    Elemento& entregas = AViagem[QStringLiteral("Entregas")];
    double valorViagem = 0;
    for (e.First(); !e.Eof(); e.Next()) {
        Objeto en = ravex::novaEntrega();
        defineInteiro(en, "Sequencia", e.FieldByName("sequencia").AsInteger());
        defineTexto(en, "Codigo", e.FieldByName("codigo").AsString());
        defineTexto(en, "Referencia", e.FieldByName("referencia").AsString());
        defineDecimal(en, "Latitude", e.FieldByName("latitude").AsFloat());
        defineDecimal(en, "Longitude", e.FieldByName("longitude").AsFloat());
        defineData(en, "EstimativaInicio", estimativa);
        defineData(en, "EstimativaFim", estimativa);
        defineDecimal(en, "Cubagem", 0);
        defineTexto(en, "Endereco", e.FieldByName("endereco").AsString());
        defineTexto(en, "Bairro", e.FieldByName("bairro").AsString());
        defineTexto(en, "Cidade", e.FieldByName("cidade").AsString());
        // Declared inside the loop because preencheNotas only adds; outside it, each delivery
        // would also carry the sums of those before.
        double peso = 0, valor = 0;
        // The place goes as a raw value and not as a number, so that preencheNotas can still tell
        // a null and choose the customer's address.
        preencheNotas(en, ARomaneio, e.FieldByName("id_local_entrega").value(), e.FieldByName("codigo_cliente").AsFloat(), estimativa, peso,
                      valor);
        // Weight and value are rounded as texts: 1234.56 becomes "1234.6" and 1234.5 becomes
        // "1234.50". The trip's total adds the unrounded values, so rounding does not build up
        // over the deliveries.
        defineSoma(en, "Peso", peso);
        defineSomaValor(en, "Valor", valor);
        valorViagem += valor;
        entregas.membros.push_back(std::move(en));
    }
    // Outside the header check, so the trip gets a value even with no deliveries, then "0.00".
    defineSomaValor(AViagem, "Valor", valorViagem);
    defineData(AViagem, "EstimativaInicio", estimativa);
    defineData(AViagem, "EstimativaFim", estimativa);
}

// Stores both copies whatever the outcome, and lets the code's sign decide the rest. Code 4512
// gives status "A" with date, user and protocol 4512; 0 or -1 gives "P" with those three cleared,
// which also wipes what an earlier accepted sending had left.
void GravarEnvioMonitoramento(const QString& ACopiaEnvio, const QString& ACopiaRetorno, int ACodigo, double ARomaneio)
{
    Query u;
    u.SQL.Add("update norva_ven.romaneio set xml_envio_monitoramento = :envio, xml_retorno_monitoramento = :retorno,");
    u.SQL.Add("       status_monitoramento = :status, data_envio_monitoramento = :data, usuario_envio_monitoramento = :usuario,");
    u.SQL.Add("       protocolo_envio_moni = :protocolo");
    u.SQL.Add(" where sequencial_romaneio = :romaneio");
    u.ParamByName("envio").SetAsString(ACopiaEnvio);
    u.ParamByName("retorno").SetAsString(ACopiaRetorno);
    if (ACodigo > 0) {
        u.ParamByName("status").SetAsString(QStringLiteral("A"));
        u.ParamByName("data").SetAsDateTime(U_NORVA::RetornaDataServidor());
        u.ParamByName("usuario").SetAsString(U_NORVA::RetornaUsuario());
        u.ParamByName("protocolo").SetAsInteger(ACodigo);
    } else {
        u.ParamByName("status").SetAsString(QStringLiteral("P"));
        // Cleared and not skipped: the statement names all of these parameters, so both branches
        // have to bind each one.
        u.ParamByName("data").Clear();
        u.ParamByName("usuario").Clear();
        u.ParamByName("protocolo").Clear();
    }
    u.ParamByName("romaneio").SetAsFloat(ARomaneio);
    u.ExecSQL();
}

void GravarCancelamentoMonitoramento(int ACodigo, double ARomaneio)
{
    // A refused cancellation leaves the row as it was, so the trip keeps the status of its
    // sending. An accepted one changes just the status and the cancellation's date and user; the
    // stored copies and the protocol stay.
    if (ACodigo <= 0) return;
    Query u;
    u.SQL.Add("update norva_ven.romaneio set status_monitoramento = 'C', data_cancelamento_moni = :data,");
    u.SQL.Add("       usuario_cancelamento_moni = :usuario where sequencial_romaneio = :romaneio");
    u.ParamByName("data").SetAsDateTime(U_NORVA::RetornaDataServidor());
    u.ParamByName("usuario").SetAsString(U_NORVA::RetornaUsuario());
    u.ParamByName("romaneio").SetAsFloat(ARomaneio);
    u.ExecSQL();
}

namespace {

// The frame of a call to the monitoring service: the outputs reset, the configuration checked,
// the call made on a fresh SOAP client, the copy of its reply, its id and message, then `grava`.
template <class Chamada, class Grava>
void chamaMonitoramento(TServico AServico, double AEmpresa, QString& ACopiaRetorno, int& ACodigo, QString& AMensagem, Chamada&& chamada,
                        Grava&& grava)
{
    // Reset before any check, so an early return cannot leave the results of a previous call in
    // the caller's variables.
    AMensagem.clear();
    ACopiaRetorno.clear();
    ACodigo = -1;
    const Configuracao c = leConfiguracao(AEmpresa);
    // Not using the service is no error: the caller sees code -1 with an empty message, while an
    // incomplete configuration gives -1 with a text.
    if (!c.ativa) return;
    if (const QString falta = faltaConfiguracao(c); !falta.isEmpty()) {
        AMensagem = falta;
        return;
    }
    // Covers the client's setup, the call, the copy and the recording, so their standard
    // exceptions become a message. The configuration is read before it, so a database error there
    // goes on to the caller.
    try {
        platform::soap::THTTPRIO rio;
        PreparaClienteSoap(rio, c.url);
        const ravex::Retorno r = chamada(rio, c);
        GerarXMLSoapViagem(ravex::comoObjeto(r), {}, {}, ACopiaRetorno, c.url, true, AServico, {});
        // Must come before `grava`: the recording lambdas hold ACodigo by reference and would
        // otherwise still see -1 and treat an accepted trip as refused.
        ACodigo = int(r.Id);
        // Reads like "4512 - text of the reply", for refusals as well, so the message alone does
        // not tell success; the code does.
        AMensagem = QString::number(r.Id) + QStringLiteral(" - ") + r.Mensagem;
        grava();
    } catch (const std::exception& e) {
        // If the call itself throws, `grava` has not run, so the load row is untouched and the
        // code is still -1. If the recording throws, the code already holds the reply's Id.
        AMensagem = QStringLiteral("Falha no envio do XML. Erro: ") + QString::fromUtf8(e.what());
    }
}

}  // namespace

// Applies the same two checks as chamaMonitoramento, so a caller can ask beforehand and get the
// answer a real call would meet.
bool MonitoramentoConfigurado(double AEmpresa, QString& AMotivo)
{
    const Configuracao c = leConfiguracao(AEmpresa);
    AMotivo = c.ativa ? faltaConfiguracao(c) : QString();
    return c.ativa && AMotivo.isEmpty();
}

void EnviarViagemMonitoramento(QString& ACopiaEnvio, QString& ACopiaRetorno, int& ACodigo, QString& AMensagem, bool AGravar,
                               double ARomaneio, double AEmpresa)
{
    // Cleared here because the shared frame knows only the copy of the reply. It stays empty if
    // the configuration stops the call.
    ACopiaEnvio.clear();
    chamaMonitoramento(
        TServico::ImportarViagem, AEmpresa, ACopiaRetorno, ACodigo, AMensagem,
        [&](platform::soap::THTTPRIO& rio, const Configuracao& c) {
            // Built, copied, then sent, in that order, so the copy and its file exist even when
            // the call fails, and show what was about to go out.
            Objeto viagem = ravex::novaViagem();
            PreencherViagem(viagem, ARomaneio);
            // The copy of the request is also the file of the last request sent.
            GerarXMLSoapViagem(viagem, c.usuario, c.senha, ACopiaEnvio, c.url, false, TServico::ImportarViagem,
                               platform::files::PastaTrabalho());
            return ravex::SiviraFullWebServiceSoap(rio).ImportarViagem(c.usuario, c.senha, viagem);
        },
        [&] {
            // The copies are read when this runs, after the frame has filled the reply's copy,
            // because the lambda captures them by reference.
            if (AGravar) GravarEnvioMonitoramento(ACopiaEnvio, ACopiaRetorno, ACodigo, ARomaneio);
        });
}

void CancelarViagemMonitoramento(qint64 AIdViagem, const QString& AIdentificador, const QString& ACnpj, QString& AMensagem, bool AGravar,
                                 int& ACodigo, QString& ACopiaRetorno, double AEmpresa)
{
    chamaMonitoramento(
        TServico::CancelarViagem, AEmpresa, ACopiaRetorno, ACodigo, AMensagem,
        [&](platform::soap::THTTPRIO& rio, const Configuracao& c) {
            // Passes the trip's id, its identifier and the CNPJ together, with the configured
            // cancellation code last. No copy of this request is made, only of its reply.
            return ravex::SiviraFullWebServiceSoap(rio).CancelarViagem(c.usuario, c.senha, AIdViagem, AIdentificador, ACnpj, c.anomalia);
        },
        [&] {
            // The identifier doubles as the key of the load row, so it must be the load's number
            // as text, the form PreencherViagem writes: "10523" updates load 10523. A text that is
            // not a number converts to 0.
            if (AGravar) GravarCancelamentoMonitoramento(ACodigo, AIdentificador.toDouble());
        });
}

// Gives the path alone and does not check that a request was ever sent, so a caller should expect
// that the file may not exist.
QString ArquivoUltimoEnvioViagem() { return platform::files::ArquivoTrabalho(QString::fromLatin1(kArquivoEnvio)); }

}  // namespace integrations
