/*
 * Reports the boxes of a load's orders, and the animals behind them, to the Safe Trace web
 * service. For a load, the orders are listed, built from SQL into Pedido structures, serialized to
 * XML and stored in the database; the send then reads the XML back from safetrace_pedido, so
 * storing has to come first. The service's reply decides whether an order is marked 'A', which
 * makes later sends skip it, and whether the load ends as 'E' or 'P'. A failed load also leaves a
 * notification row. A single order's XML can be produced without storing or sending it.
 */
#include "integrations/U_IntegracaoSafeTrace.h"

#include "integrations/IntegracaoConsole.h"

#include "framework/U_NORVA.h"
#include "integrations/ConfiguracaoRede.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/safetrace/DLLSafeTrace.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <QXmlStreamWriter>

#include <vector>

namespace integrations {

using platform::data::Query;

namespace {

// ---- the service's message classes ----
struct LoteDesossa {
    // Written as an element nested inside the box's loteDesossa. montaPedido fills it with the
    // slaughter date of the raw material, not with a batch number.
    QString inter;
};

// One box of the order, built from one item_pedido_lote row. Codes and weights are kept as text
// already in the form the XML carries, so escrevePedido copies them without further conversion.
struct Caixa {
    // Record kind: boxes carry 2 and animal entries carry 1. No code here changes either default.
    int codigoArquivo = 2;
    // The first 10 characters of the order's sequencial_pedido, not its numero_pedido column.
    QString numeroPedido;
    QString codigoProduto;
    QString nomeProduto, pesoLiquidoProduto, idCaixa, dataDesossa;
    LoteDesossa loteDesossa;
    QString sifFrigorifico, numeroNota, palete;
    QString cnpjDestino;
};

// One deboned quarter with its animal, slaughterhouse and property of origin, filled by leEntradas
// from one row of its query.
struct Entrada {
    int codigoArquivo = 1;
    // Here numeroPedido is the id of a production table (id_tabela_pcp), not a sales order. It
    // tells from which production table the quarter was deboned.
    QString numeroPedido, dataAbate, loteAbate, sequencialAbateLote, sexo, idBanda;
    qint64 qtdeDentes = 0;
    QString acabamento, pesoCarcacaQuente, dataDesossa, loteDesossa, nomeQuarto, sifFrigorifico, razaosocialFrigorifico;
    QString cnpjFrigorifico;
    QString ufFrigorifico, municipioFrigorifico, nomePropriedade, razaoSocialPropriedade;
    QString cnpjPropriedade;
    QString ufPropriedade, nirfPropriedade, municipioPropriedade, latitudePropriedade, longitudePropriedade, CAR,
        codPropriedade, nfPropriedade, GTA, sifDesossa;
};

// One order as the service receives it. numeroPedido holds the order's sequencial_pedido, and
// GravarXMLSafeTrace converts it back to a number to use as the row key, so it must stay a plain
// integer text.
struct Pedido {
    QString tipoProteina, numeroPedido, emailRetorno, sifFrigorifico, siglaWebService;
    std::vector<Entrada> entradas;
    std::vector<Caixa> caixas;
};

// The company's access data for the service, plus the address that failure notifications go to. It
// stays blank when the company does not take part.
struct Configuracao {
    QString url, usuario, senha, destinatario;
};

// What the order list gives to montaPedido. sequencial is the key used in the queries and in the
// XML; numero serves the messages shown to users.
struct PedidoRomaneio {
    double sequencial = 0;
    QString numero, destinatario, sif;
};

// An order the service cannot take as it is (a box without EAN, a customer without CNPJ): it
// is reported and left out, the load's other orders still go.
struct DadoAusente : ESafeTrace {
    using ESafeTrace::ESafeTrace;
};

// Rejects empty text, text that is not a number and values outside the signed 64-bit range. The ok
// flag is needed because toLongLong also returns 0 on failure, which would look like a valid zero.
qint64 inteiro64(const QString& texto)
{
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw ESafeTrace("'" + texto + "' is not a valid integer value");
    return v;
}

// A code the service reads as a 64-bit integer (an EAN, a CNPJ or CPF): checked as one, and
// written with its own digits, so a leading zero stays (an integer may carry leading zeros).
QString codigo64(const QString& texto)
{
    // Example: " 01234567000189 " comes back as "01234567000189", while printing the parsed number
    // would lose the leading zero. The parsed value is dropped; the call is there for its range
    // and format check, and it throws on empty text.
    const QString t = texto.trimmed();
    inteiro64(t);
    // toLongLong also accepts a sign, so "-12" passes the check above and is stopped here.
    if (!std::all_of(t.begin(), t.end(), [](QChar ch) { return ch.isDigit(); }))
        throw ESafeTrace("'" + t + "' is not a valid integer value");
    return t;
}

// Strips the punctuation of a CNPJ or CPF: "12.345.678/0001-95" becomes "12345678000195". It works
// on a copy because remove changes the string in place. Text without digits gives an empty string,
// which montaPedido uses to detect a missing CNPJ.
QString digitos(const QString& texto) { return QString(texto).remove(QRegularExpression(QStringLiteral("\\D"))); }

// '9G990D000' with '.' as the decimal and ',' as the group separator, trimmed.
QString peso(double valor)
{
    // Example: 1234567.5 becomes "1234567.500", its integer part gets commas at positions 4 and
    // then 1, and the result is "1,234,567.500". QString::number uses '.' whatever the system
    // locale, so the search for the point below finds it.
    QString t = QString::number(valor, 'f', 3);
    const bool negativo = t.startsWith('-');
    // The sign is set aside before grouping. Left in place it would count as a digit, and -123456
    // would come out as "-,123,456.000".
    if (negativo) t.remove(0, 1);
    const int ponto = t.indexOf('.');
    QString inteira = t.left(ponto);
    // Goes from right to left so that a comma already inserted does not shift the positions still
    // to be visited. Stopping above 0 avoids a leading comma in a number such as 123456.
    for (int i = inteira.size() - 3; i > 0; i -= 3) inteira.insert(i, ',');
    return (negativo ? QStringLiteral("-") : QString()) + inteira + t.mid(ponto);
}

// An empty value still produces its element, as <nome/>, so the set of elements is the same for
// each record whatever data is missing. The writer escapes markup characters in the value.
void elemento(QXmlStreamWriter& w, const QString& nome, const QString& valor)
{
    if (valor.isEmpty()) w.writeEmptyElement(nome);
    else w.writeTextElement(nome, valor);
}

// Writes one order into an already open document. The elements come out in the order of the calls
// below, with the animal entries before the boxes.
void escrevePedido(QXmlStreamWriter& w, const Pedido& p)
{
    w.writeStartElement(QStringLiteral("pedido"));
    elemento(w, QStringLiteral("tipoProteina"), p.tipoProteina);
    elemento(w, QStringLiteral("numeroPedido"), p.numeroPedido);
    elemento(w, QStringLiteral("emailRetorno"), p.emailRetorno);
    elemento(w, QStringLiteral("sifFrigorifico"), p.sifFrigorifico);
    elemento(w, QStringLiteral("siglaWebService"), p.siglaWebService);
    // An order without entries still carries the list element, in its empty form; the boxes below
    // are treated the same way.
    if (p.entradas.empty()) {
        w.writeEmptyElement(QStringLiteral("entradas"));
    } else {
        w.writeStartElement(QStringLiteral("entradas"));
        for (const Entrada& e : p.entradas) {
            w.writeStartElement(QStringLiteral("entrada"));
            // Pairs of element name and value, written in the order listed. A new field of Entrada
            // reaches the XML only when it is added here too.
            const std::pair<const char*, QString> campos[] = {
                {"codigoArquivo", QString::number(e.codigoArquivo)},
                {"numeroPedido", e.numeroPedido},
                {"dataAbate", e.dataAbate},
                {"loteAbate", e.loteAbate},
                {"sequencialAbateLote", e.sequencialAbateLote},
                {"sexo", e.sexo},
                {"idBanda", e.idBanda},
                {"qtdeDentes", QString::number(e.qtdeDentes)},
                {"acabamento", e.acabamento},
                {"pesoCarcacaQuente", e.pesoCarcacaQuente},
                {"dataDesossa", e.dataDesossa},
                {"loteDesossa", e.loteDesossa},
                {"nomeQuarto", e.nomeQuarto},
                {"sifFrigorifico", e.sifFrigorifico},
                {"razaosocialFrigorifico", e.razaosocialFrigorifico},
                {"cnpjFrigorifico", e.cnpjFrigorifico},
                {"ufFrigorifico", e.ufFrigorifico},
                {"municipioFrigorifico", e.municipioFrigorifico},
                {"nomePropriedade", e.nomePropriedade},
                {"razaoSocialPropriedade", e.razaoSocialPropriedade},
                {"cnpjPropriedade", e.cnpjPropriedade},
                {"ufPropriedade", e.ufPropriedade},
                {"nirfPropriedade", e.nirfPropriedade},
                {"municipioPropriedade", e.municipioPropriedade},
                {"latitudePropriedade", e.latitudePropriedade},
                {"longitudePropriedade", e.longitudePropriedade},
                {"CAR", e.CAR},
                {"codPropriedade", e.codPropriedade},
                {"nfPropriedade", e.nfPropriedade},
                {"GTA", e.GTA},
                {"sifDesossa", e.sifDesossa},
            };
            for (const auto& [nome, valor] : campos) elemento(w, QString::fromLatin1(nome), valor);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (p.caixas.empty()) {
        w.writeEmptyElement(QStringLiteral("caixas"));
    } else {
        w.writeStartElement(QStringLiteral("caixas"));
        for (const Caixa& c : p.caixas) {
            w.writeStartElement(QStringLiteral("caixa"));
            elemento(w, QStringLiteral("codigoArquivo"), QString::number(c.codigoArquivo));
            elemento(w, QStringLiteral("numeroPedido"), c.numeroPedido);
            elemento(w, QStringLiteral("codigoProduto"), c.codigoProduto);
            elemento(w, QStringLiteral("nomeProduto"), c.nomeProduto);
            elemento(w, QStringLiteral("pesoLiquidoProduto"), c.pesoLiquidoProduto);
            elemento(w, QStringLiteral("idCaixa"), c.idCaixa);
            elemento(w, QStringLiteral("dataDesossa"), c.dataDesossa);
            // This one is not a plain text element: the value sits one level deeper, in inter.
            w.writeStartElement(QStringLiteral("loteDesossa"));
            elemento(w, QStringLiteral("inter"), c.loteDesossa.inter);
            w.writeEndElement();
            elemento(w, QStringLiteral("sifFrigorifico"), c.sifFrigorifico);
            elemento(w, QStringLiteral("numeroNota"), c.numeroNota);
            elemento(w, QStringLiteral("palete"), c.palete);
            elemento(w, QStringLiteral("cnpjDestino"), c.cnpjDestino);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The enveloped document with the envelope (and, for a load list, its own element) taken out.
QString serializa(const std::vector<Pedido>* romaneio, const Pedido* pedido)
{
    // With romaneio set, the result is the XML declaration followed by <pedidos> with its orders;
    // with romaneio null it is the declaration followed by a single <pedido>, and pedido must then
    // not be null. The wrapper elements exist only while writing and are cut out of the finished
    // text.
    QString texto;
    try {
        QXmlStreamWriter w(&texto);
        w.writeStartDocument(QStringLiteral("1.0"));
        w.writeStartElement(QStringLiteral("Envelope"));
        w.writeStartElement(QStringLiteral("Body"));
        if (romaneio) {
            w.writeStartElement(QStringLiteral("romaneio"));
            w.writeStartElement(QStringLiteral("pedidos"));
            for (const Pedido& p : *romaneio) escrevePedido(w, p);
            w.writeEndElement();
            w.writeEndElement();
        } else {
            escrevePedido(w, *pedido);
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        if (w.hasError()) throw ESafeTrace(QStringLiteral("falha ao escrever o XML"));
    } catch (const ESafeTrace& e) {
        throw ESafeTrace("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - " + e.texto());
    }
    // The longer patterns must go first. If "<Envelope><Body>" were removed before them, the load
    // list would keep its <romaneio> element. The patterns match because the writer puts no line
    // breaks or indentation between tags, so turning on auto-formatting would leave the envelope
    // in. Text values cannot match, since their '<' is escaped.
    texto.remove(QStringLiteral("<Envelope><Body><romaneio>"));
    texto.remove(QStringLiteral("</romaneio></Body></Envelope>"));
    texto.remove(QStringLiteral("<Envelope><Body>"));
    texto.remove(QStringLiteral("</Body></Envelope>"));
    // The writer ends the document with a line break the service's copy never had.
    while (texto.endsWith('\n')) texto.chop(1);
    return texto;
}

// Reads the company's parameters and reports through integra whether it takes part. A company
// without a parameter row, or with the flag different from 1, gets integra = false and a blank
// result, with no error. The required fields are checked only for a company that takes part, and
// the first one missing throws.
Configuracao leConfiguracao(double empresa, bool& integra)
{
    Query q;
    q.SQL.Add("select integra_safe_trace, url_safe_trace, usuario_safe_trace, senha_safe_trace, destinatario_safe_trace,");
    q.SQL.Add("       id_auto_texto_safe_trace, host_safe_trace");
    q.SQL.Add("  from norva_ven.parametros where codigo_empresa = :empresa");
    q.ParamByName("empresa").SetAsFloat(empresa);
    q.Open();
    integra = !q.IsEmpty() && q.FieldByName("integra_safe_trace").AsInteger() == 1;
    Configuracao c;
    if (!integra) return c;
    c.url = q.FieldByName("url_safe_trace").AsString();
    c.usuario = q.FieldByName("usuario_safe_trace").AsString();
    c.senha = q.FieldByName("senha_safe_trace").AsString();
    c.destinatario = q.FieldByName("destinatario_safe_trace").AsString();
    if (c.url.isEmpty()) throw ESafeTrace(QStringLiteral("URL do webservice não está parametrizado!"));
    if (c.usuario.isEmpty()) throw ESafeTrace(QStringLiteral("O Usuário do webservice não está parametrizado!"));
    if (c.senha.isEmpty()) throw ESafeTrace(QStringLiteral("A Senha do webservice não está parametrizado!"));
    if (c.destinatario.isEmpty())
        throw ESafeTrace(QStringLiteral("O email do destinatário de Notificação em caso de falha de envio/estrutura não está "
                                        "parametrizado!"));
    c.usuario = c.usuario.trimmed();
    c.senha = c.senha.trimmed();
    return c;
}

// The orders of the load list whose customers take part (0: all of them).
std::vector<PedidoRomaneio> pedidosRomaneio(double romaneio, double empresa, double pedido)
{
    // Returns the orders by ascending sequencial_pedido, which is also the order in which they are
    // sent. The result is empty when the company's integration flag is not 1.
    Query q;
    q.SQL.Add("select p.sequencial_pedido, p.numero_pedido, vp.destinatario_safe_trace, e.sif");
    q.SQL.Add("  from norva_ven.pedido p");
    q.SQL.Add("  join norva_ven.parametros vp on vp.codigo_empresa = p.codigo_empresa");
    q.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = p.codigo_empresa");
    q.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
    q.SQL.Add(" where p.sequencial_romaneio = :romaneio and p.codigo_empresa = :empresa");
    q.SQL.Add("   and vp.integra_safe_trace = 1");
    // Customers are compared by head-office CNPJ, or by their own when they have no head office.
    // One active customer therefore brings in the orders of the others sharing that CNPJ: a branch
    // not marked active still takes part if its head office is. A customer with neither number
    // matches nothing, since null never equals null in SQL.
    q.SQL.Add("   and exists (select 1 from norva_fin.cliente c2");
    q.SQL.Add("                where nvl(c2.cgc_matriz, c2.cgc) = nvl(c.cgc_matriz, c.cgc) and c2.ativo_safe_trace = 1)");
    q.SQL.Add("   and (:pedido = 0 or p.sequencial_pedido = :pedido)");
    q.SQL.Add(" order by p.sequencial_pedido");
    q.ParamByName("romaneio").SetAsFloat(romaneio);
    q.ParamByName("empresa").SetAsFloat(empresa);
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    std::vector<PedidoRomaneio> out;
    for (; !q.Eof(); q.Next())
        out.push_back({q.FieldByName("sequencial_pedido").AsFloat(), q.FieldByName("numero_pedido").AsString(),
                       q.FieldByName("destinatario_safe_trace").AsString(), q.FieldByName("sif").AsString()});
    return out;
}

// The slaughter side of one deboning row: the animal, its batch, the purchase behind it, the
// property and the slaughtering company. "pd" is the deboning weighing of a quarter "q".
const char* const kLadoAbate[] = {
    "       to_char(la.data_abate, 'YYYY-MM-DD HH24:MI:SS') texto_data_abate, la.sequencia lote_abate,",
    "       ra.sequencial_abate, ra.sexo, q.banda, ra.qtde_dentes, qc.descricao acabamento, ra.peso_1, ra.peso_2,",
    "       to_char(pd.data_pesagem, 'YYYY-MM-DD HH24:MI:SS') data_desossa, pd.id_pesagem_desossa, fp.descricao nome_quarto,",
    "       fa.sif sif_frigorifico, fa.razao_social razao_frigorifico, fa.cgc cnpj_frigorifico, fa.uf uf_frigorifico,",
    "       fac.descricao municipio_frigorifico, pr.descricao nome_propriedade, pr.cnpj cnpj_propriedade_proprio,",
    "       dono.nome nome_dono, dono.cgc_cpf documento_dono, cpc.uf uf_propriedade, pr.nirf, cpc.descricao municipio_propriedade,",
    "       cpc.latitude, cpc.longitude, pr.numero_car, pr.id_propriedade_rural,",
    "       (select max(rg.nota_produtor) from norva_pec.recepcao_gado rg where rg.id_ordem_compra_gado = oc.id_ordem_compra_gado) nf,",
    "       (select max(rg.numero_gta) from norva_pec.recepcao_gado rg where rg.id_ordem_compra_gado = oc.id_ordem_compra_gado) gta,",
    "       lq.codigo_sif sif_desossa, eg.grupo",
};
// Both text blocks rely on the alias pd, which the query using them must define. The first three
// joins are inner, so a weighing without a quarter, a batch or a slaughter record gives no row.
// From lote_abate on they are left joins: an animal whose purchase or property is unknown still
// appears, with those columns null.
const char* const kJuncoesAbate[] = {
    "  join norva_pcp.quarteio q on q.id_lote_entrada = pd.id_lote_entrada",
    "  join norva_pcp.lote_entrada lq on lq.id_lote_entrada = q.id_lote_entrada",
    "  join norva_pec.registro_abate ra on ra.id_registro_abate = q.id_registro_abate",
    "  left join norva_pec.lote_abate la on la.id_lote_abate = ra.id_lote_abate",
    "  left join norva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado",
    "  left join norva_pec.propriedade_rural pr on pr.id_propriedade_rural = oc.id_propriedade_rural",
    "  left join norva_ven.entidade dono on dono.id_entidade = pr.id_entidade",
    "  left join norva_fin.cep cp on cp.cep = pr.cep",
    "  left join norva_fin.cidade cpc on cpc.id_cidade = cp.id_cidade",
    "  left join norva_pec.qualidade_carcaca qc on qc.id_qualidade_carcaca = ra.id_qualidade_carcaca",
    "  left join norva_pec.especie_gado eg on eg.id_especie_gado = ra.id_especie_gado",
    "  left join norva_fis.empresa fa on fa.codigo_empresa = la.codigo_empresa",
    "  left join norva_fin.cidade fac on fac.id_cidade = fa.id_cidade",
    "  left join norva_pcp.familia_producao fp on fp.id_familia_producao = q.id_familia_producao",
};

// The database link of the unit the order's raw material came from (the unit of its batches'
// production order, else of its reception item): the first one found, as the link table
// names it; empty when there is none. Data never names a link the table does not know.
QString linkOrigem(double pedido)
{
    // The production order's origin unit comes before the reception item's. Batches with neither,
    // or whose unit names a link absent from all_db_links, fall out through the inner joins, so
    // the first row left is the first batch that has a usable link.
    Query q;
    q.SQL.Add("select k.db_link from norva_ven.item_pedido ip");
    q.SQL.Add("  join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
    q.SQL.Add("  join norva_pcp.lote_entrada le on le.id_lote_entrada = l.id_lote");
    q.SQL.Add("  left join norva_pcp.ordem_producao op on op.id_ordem_producao = le.id_ordem_producao");
    q.SQL.Add("  left join norva_ven.item_recepcao_produto irp on irp.id_item_recepcao_produto = l.id_item_recepcao_produto");
    q.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = nvl(op.codigo_empresa_origem, irp.codigo_empresa_origem)");
    q.SQL.Add("  join all_db_links k on upper(k.db_link) = upper(trim(e.db_link))");
    q.SQL.Add(" where ip.sequencial_pedido = :pedido");
    q.SQL.Add(" order by l.id_item_pedido_lote");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    if (q.IsEmpty()) return {};
    const QString link = q.FieldByName("db_link").AsString().trimmed().toUpper();
    // The link name is concatenated into the SQL, because an identifier cannot be bound as a
    // parameter. Only letters, digits and underscores pass, beginning with a letter: "NORTE_1" is
    // accepted, while a name with a dot or a space throws.
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    if (!nome.match(link).hasMatch()) throw ESafeTrace(QStringLiteral("Nome de link de banco inválido: ") + link);
    return link;
}

// A line of the slaughter side read through the link: each of its tables with "@" and the link.
QString pelaLink(const char* linha, const QString& link)
{
    // Example with link NORTE: "left join norva_pec.lote_abate la on ..." becomes "left join
    // norva_pec.lote_abate@NORTE la on ...". The norva_pcp tables are not in the list and stay
    // local, so quarters and batches are read here and the slaughter data at the origin unit. A
    // remote table added to the two text blocks must be added to this pattern as well.
    static const QRegularExpression tabelas(QStringLiteral(
        "\\b(norva_pec\\.(?:registro_abate|lote_abate|ordem_compra_gado|propriedade_rural|qualidade_carcaca|especie_gado|"
        "recepcao_gado)|norva_ven\\.entidade|norva_fin\\.(?:cep|cidade)|norva_fis\\.empresa)\\b"));
    return QString::fromLatin1(linha).replace(tabelas, QStringLiteral("\\1@") + link);
}

// The animals behind the boxes: the quarters deboned into the boxes' production tables and,
// for weighings of a batch that no quarter stands behind, the quarters deboned into the
// production table that made that batch. The order takes the species group of the last one.
void leEntradas(Pedido& p, const std::vector<double>& tabelas, const QString& link)
{
    Query q;
    QStringList marcas;
    // Builds one named parameter per production table: three tables give ":t0, :t1, :t2". The same
    // list is placed in each branch of the union, and the values are set by name further down,
    // once the whole text is complete.
    for (size_t i = 0; i < tabelas.size(); ++i) marcas << QStringLiteral(":t%1").arg(i);
    const QString lista = marcas.join(QStringLiteral(", "));
    q.SQL.Add("select distinct * from (");
    q.SQL.Add("select pd.id_tabela_pcp numero_pedido,");
    for (const char* l : kLadoAbate) q.SQL.Add(l);
    q.SQL.Add("  from norva_pec.pesagem_desossa pd");
    for (const char* l : kJuncoesAbate) q.SQL.Add(l);
    q.SQL.Add(" where pd.id_tabela_pcp in (" + lista + ")");
    // The remote branch exists only when linkOrigem found a link. The link has to be attached to
    // the connection before the query opens, because the text then names tables with "@" and the
    // link.
    if (!link.isEmpty()) {
        // The same quarters, slaughtered at the unit the raw material came from.
        platform::data::sqlite::attachLink(q.database()->connection(), link.toStdString(), ArquivoLinkBanco(link).toStdString());
        q.SQL.Add("union");
        q.SQL.Add("select pd.id_tabela_pcp numero_pedido,");
        for (const char* l : kLadoAbate) q.SQL.Add(pelaLink(l, link));
        q.SQL.Add("  from norva_pec.pesagem_desossa pd");
        for (const char* l : kJuncoesAbate) q.SQL.Add(pelaLink(l, link));
        q.SQL.Add(" where pd.id_tabela_pcp in (" + lista + ")");
    }
    q.SQL.Add("union");
    // In this branch pw is a weighing of the boxes' own production table, lw the batch it weighed,
    // and pd the weighings of the production table that made that batch. numero_pedido is
    // therefore the earlier table's id, not the one in the list.
    q.SQL.Add("select lw.id_tabela_pcp numero_pedido,");
    for (const char* l : kLadoAbate) q.SQL.Add(l);
    q.SQL.Add("  from norva_pec.pesagem_desossa pw");
    q.SQL.Add("  join norva_pcp.lote_entrada lw on lw.id_lote_entrada = pw.id_lote_entrada");
    q.SQL.Add("  join norva_pec.pesagem_desossa pd on pd.id_tabela_pcp = lw.id_tabela_pcp");
    for (const char* l : kJuncoesAbate) q.SQL.Add(l);
    q.SQL.Add(" where pw.id_tabela_pcp in (" + lista + ")");
    // Keeps this branch to batches without quarters of their own. Where quarters exist, the first
    // branch already reaches the animals directly.
    q.SQL.Add("   and not exists (select 1 from norva_pcp.quarteio q2 where q2.id_lote_entrada = pw.id_lote_entrada)");
    // The ordering decides more than the sequence in the XML: tipoProteina is overwritten on each
    // row below, so the last row in this order determines it.
    q.SQL.Add(") x order by numero_pedido, lote_abate, sequencial_abate, banda, id_pesagem_desossa");
    for (size_t i = 0; i < tabelas.size(); ++i) q.ParamByName(QStringLiteral("t%1").arg(i)).SetAsFloat(tabelas[i]);
    q.Open();
    const auto texto = [&q](const char* campo) { return q.FieldByName(QString::fromLatin1(campo)).AsString(); };
    for (; !q.Eof(); q.Next()) {
        Entrada e;
        e.numeroPedido = texto("numero_pedido");
        e.dataAbate = TextoUtc(texto("texto_data_abate"));
        e.loteAbate = texto("lote_abate");
        e.sequencialAbateLote = texto("sequencial_abate");
        e.sexo = texto("sexo");
        e.idBanda = texto("banda");
        e.qtdeDentes = q.FieldByName("qtde_dentes").AsInteger();
        e.acabamento = texto("acabamento");
        // The animal has one weight per side, and the quarter's side selects it: banda "1" takes
        // peso_1 and other values take peso_2. A weight of 142.5 is written as "142.500".
        e.pesoCarcacaQuente = peso(q.FieldByName(texto("banda") == QLatin1String("1") ? "peso_1" : "peso_2").AsFloat());
        e.dataDesossa = TextoUtc(texto("data_desossa"));
        e.loteDesossa = texto("id_pesagem_desossa");
        e.nomeQuarto = texto("nome_quarto");
        e.sifFrigorifico = texto("sif_frigorifico");
        e.razaosocialFrigorifico = texto("razao_frigorifico");
        // A slaughterhouse without a CNPJ gives empty text here, which codigo64 refuses. The error
        // is a plain ESafeTrace, not DadoAusente, so it stops the load instead of leaving out this
        // one order.
        e.cnpjFrigorifico = codigo64(digitos(texto("cnpj_frigorifico")));
        e.ufFrigorifico = texto("uf_frigorifico");
        e.municipioFrigorifico = texto("municipio_frigorifico");
        e.nomePropriedade = texto("nome_propriedade");
        // Name and document are chosen together: a property with its own CNPJ is reported under
        // its own name, otherwise both come from the owner. Testing the same value in both lines
        // keeps one party's name from being paired with the other's number.
        const QString cnpjProprio = digitos(texto("cnpj_propriedade_proprio"));
        e.razaoSocialPropriedade = cnpjProprio.isEmpty() ? texto("nome_dono") : e.nomePropriedade;
        e.cnpjPropriedade = codigo64(cnpjProprio.isEmpty() ? digitos(texto("documento_dono")) : cnpjProprio);
        e.ufPropriedade = texto("uf_propriedade");
        e.nirfPropriedade = texto("nirf");
        e.municipioPropriedade = texto("municipio_propriedade");
        e.latitudePropriedade = texto("latitude");
        e.longitudePropriedade = texto("longitude");
        e.CAR = texto("numero_car");
        e.codPropriedade = texto("id_propriedade_rural");
        e.nfPropriedade = texto("nf");
        e.GTA = texto("gta");
        e.sifDesossa = texto("sif_desossa");
        p.tipoProteina = texto("grupo");
        p.entradas.push_back(e);
    }
}

// The database slaughters when it holds any slaughter record; otherwise it only debones.
bool unidadeAbate()
{
    // The rownum condition stops the count at the first record, so n is 0 or 1 and the table is
    // not read in full.
    Query q;
    q.SQL.Add("select count(*) n from norva_pec.registro_abate where rownum = 1");
    q.Open();
    return q.FieldByName("n").AsInteger() > 0;
}

// Builds the order in two steps: the boxes from the order's batches, then the animals from the
// production tables those boxes name. Missing master data leaves as DadoAusente and lets the
// caller go on with the next order; other failures leave as ESafeTrace.
Pedido montaPedido(const PedidoRomaneio& origem, double empresa)
{
    try {
        Pedido p;
        // The conversion to qint64 matters: QString::number on the double itself would turn
        // 1234567 into "1.23457e+06", which would no longer serve as the order's key.
        p.numeroPedido = QString::number(qint64(origem.sequencial));
        p.sifFrigorifico = origem.sif;
        p.emailRetorno = origem.destinatario;
        p.siglaWebService = QStringLiteral("SAFETRACE");
        std::vector<double> tabelas;   // the boxes' production tables, in box order
        Query q;
        q.SQL.Add("select substr(to_char(p.sequencial_pedido), 1, 10) numero_pedido,");
        // The company's EAN of standard '13' is preferred, and the product's own barcode is the
        // fallback. With neither, the column is null and the loop below reports the product.
        q.SQL.Add("       substr(nvl(ean.ean, pr.codigo_barras), 1, 13) codigo_produto,");
        q.SQL.Add("       substr(pr.descricao_faturamento, 1, 25) nome_produto, l.peso,");
        q.SQL.Add("       substr(l.numero_caixa, 1, 15) id_caixa,");
        q.SQL.Add("       to_char(l.data_producao, 'YYYY-MM-DD HH24:MI:SS') data_desossa,");
        // A slaughtering unit dates and marks a box by its own batch; a deboning-only unit by the
        // batch's raw material: its production order's, else its reception item's.
        q.SQL.Add("       to_char(case when :abatedor = 1 then le.data_abate else nvl(op.data_abate, irp.data_abate) end,");
        q.SQL.Add("               'YYYY-MM-DD') data_abate,");
        q.SQL.Add("       case when :abatedor = 1 then le.codigo_sif else nvl(op.codigo_sif, irp.codigo_sif) end codigo_sif,");
        q.SQL.Add("       ns.nota_saida, le.id_palete, c.cgc,");
        q.SQL.Add("       le.id_tabela_pcp");
        q.SQL.Add("  from norva_ven.pedido p");
        q.SQL.Add("  join norva_ven.item_pedido ip on ip.sequencial_pedido = p.sequencial_pedido");
        q.SQL.Add("  join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
        q.SQL.Add("  join norva_pcp.lote_entrada le on le.id_lote_entrada = l.id_lote");
        q.SQL.Add("  left join norva_pcp.ordem_producao op on op.id_ordem_producao = le.id_ordem_producao");
        q.SQL.Add("  left join norva_ven.item_recepcao_produto irp on irp.id_item_recepcao_produto = l.id_item_recepcao_produto");
        q.SQL.Add("  join norva_ven.produto pr on pr.sequencial_produto = l.sequencial_produto");
        q.SQL.Add("  left join norva_ven.produto_ean ean on ean.sequencial_produto = pr.sequencial_produto");
        q.SQL.Add("        and ean.codigo_empresa = :empresa and ean.padrao = '13'");
        // An inner join: an order with no outgoing note returns no rows. It then has neither boxes
        // nor animals, and both lists are written as empty elements.
        q.SQL.Add("  join norva_mat.nota_saida ns on ns.sequencial_pedido = p.sequencial_pedido");
        q.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
        q.SQL.Add(" where p.sequencial_pedido = :pedido");
        q.SQL.Add(" order by l.id_item_pedido_lote");
        q.ParamByName("empresa").SetAsFloat(empresa);
        q.ParamByName("pedido").SetAsFloat(origem.sequencial);
        // The answer is bound as 1 or 0 and selects, in the two case expressions, between the
        // batch's own date and SIF and those of its raw material.
        q.ParamByName("abatedor").SetAsInteger(unidadeAbate() ? 1 : 0);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Caixa c;
            c.numeroPedido = q.FieldByName("numero_pedido").AsString();
            // Must come before codigo64, which would also refuse an empty code but with a plain
            // ESafeTrace. That would end the whole load, where DadoAusente just leaves this order
            // out.
            if (q.FieldByName("codigo_produto").AsString().trimmed().isEmpty())
                throw DadoAusente(QStringLiteral("o produto ") + q.FieldByName("nome_produto").AsString().trimmed() +
                                  QStringLiteral(" não tem EAN"));
            c.codigoProduto = codigo64(q.FieldByName("codigo_produto").AsString());
            c.nomeProduto = q.FieldByName("nome_produto").AsString();
            c.pesoLiquidoProduto = peso(q.FieldByName("peso").AsFloat());
            c.idCaixa = q.FieldByName("id_caixa").AsString();
            c.dataDesossa = TextoUtc(q.FieldByName("data_desossa").AsString());
            c.loteDesossa.inter = TextoUtc(q.FieldByName("data_abate").AsString());
            c.sifFrigorifico = q.FieldByName("codigo_sif").AsString();
            c.numeroNota = q.FieldByName("nota_saida").AsString();
            c.palete = q.FieldByName("id_palete").AsString();
            // The same reasoning as for the EAN: test for absence first, so that a customer
            // without digits in the CNPJ field leaves out one order. A number that is present but
            // too long for 64 bits still fails in codigo64.
            if (digitos(q.FieldByName("cgc").AsString()).isEmpty()) throw DadoAusente(QStringLiteral("o cliente não tem CNPJ"));
            c.cnpjDestino = codigo64(digitos(q.FieldByName("cgc").AsString()));
            p.caixas.push_back(c);
            // Boxes whose batch has no production table stay in the order but contribute nothing
            // to the search for animals. A table shared by several boxes is listed once per box;
            // the union removes the repeated rows.
            if (!q.FieldByName("id_tabela_pcp").IsNull()) tabelas.push_back(q.FieldByName("id_tabela_pcp").AsFloat());
        }
        // Skipped for an order without boxes, which has no production tables to search.
        if (!p.caixas.empty()) leEntradas(p, tabelas, linkOrigem(origem.sequencial));
        return p;
    } catch (const platform::data::Abort&) {
        // Abort and DadoAusente are passed on with their types intact, because
        // EnviarRomaneioSafeTrace handles each of them differently. These handlers must stay ahead
        // of the general one, which would turn both into an ordinary ESafeTrace.
        throw;
    } catch (const DadoAusente&) {
        throw;
    } catch (const std::exception& e) {
        throw ESafeTrace(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") + QString::fromUtf8(e.what()));
    }
}

// Updates the row of that key, or inserts one ('E', not sent by hand).
void gravaLinha(const QString& tabela, const QString& chave, const QString& id, const QString& sequencia, double valorChave,
                const QString& xml)
{
    // The table and column names are concatenated, so they must be fixed names from the code, as
    // in GravarXMLSafeTrace; the values go in as parameters. An update replaces the XML and its
    // generation data but leaves the id and situacao of the row as they were.
    Query u;
    u.SQL.Add("update " + tabela + " set xml_remessa = :xml, data_geracao = sysdate, usuario_geracao = user");
    u.SQL.Add(" where " + chave + " = :chave");
    u.ParamByName("xml").SetAsString(xml);
    u.ParamByName("chave").SetAsFloat(valorChave);
    u.ExecSQL();
    // No row touched means the key is new. The insert runs only then, and only then is a sequence
    // number consumed.
    if (u.RowsAffected() > 0) return;
    Query i;
    i.SQL.Add("insert into " + tabela + " (" + id + ", " + chave + ", xml_remessa, data_geracao, usuario_geracao, situacao,");
    i.SQL.Add("       enviado_manual) values (:id, :chave, :xml, sysdate, user, 'E', 0)");
    i.ParamByName("id").SetAsFloat(U_NORVA::ProximoValorSequencia(sequencia));
    i.ParamByName("chave").SetAsFloat(valorChave);
    i.ParamByName("xml").SetAsString(xml);
    i.ExecSQL();
}

void GravarXMLSafeTrace(double romaneio, const Pedido& pedido)
{
    // The order is wrapped in a one-element list so that the load's row gets the <pedidos> form,
    // while the order's own row gets the bare <pedido>. Both texts are produced before the first
    // write, so a serialization error leaves the tables untouched.
    const std::vector<Pedido> romaneioDoPedido{pedido};
    const QString xmlRomaneio = serializa(&romaneioDoPedido, nullptr);
    const QString xmlPedido = serializa(nullptr, &pedido);
    try {
        gravaLinha(QStringLiteral("norva_ven.safetrace"), QStringLiteral("sequencial_romaneio"), QStringLiteral("id_safetrace"),
                   QStringLiteral("NORVA_VEN.SQ_SAFETRACE"), romaneio, xmlRomaneio);
        // The key comes from the numeroPedido text, which works because montaPedido put the
        // sequencial_pedido there. This is the row that the send reads back.
        gravaLinha(QStringLiteral("norva_ven.safetrace_pedido"), QStringLiteral("sequencial_pedido"),
                   QStringLiteral("id_safetrace_pedido"), QStringLiteral("NORVA_VEN.SQ_SAFETRACE_PEDIDO"),
                   pedido.numeroPedido.toDouble(), xmlPedido);
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw ESafeTrace(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") + QString::fromUtf8(e.what()));
    }
}

// Uses the same conditions as the query in EnviarXMLPedidoSafeTrace, so a true result means the
// send will find XML for this order. The two must be changed together.
bool temXmlGuardado(double pedido)
{
    Query q;
    q.SQL.Add("select count(*) n from norva_ven.safetrace_pedido where sequencial_pedido = :pedido and xml_remessa is not null");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    return q.FieldByName("n").AsInteger() > 0;
}

// Sends the XML stored for the order, not one held in memory, and returns the service's replies
// joined by ", ". A communication error throws; a refusal expressed in the reply is returned as
// text, and the caller has to examine it.
QString EnviarXMLPedidoSafeTrace(double pedido, const Configuracao& c)
{
    Query q;
    q.SQL.Add("select xml_remessa from norva_ven.safetrace_pedido");
    q.SQL.Add(" where sequencial_pedido = :pedido and xml_remessa is not null order by id_safetrace_pedido");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    QStringList respostas;
    const auto rede = OpcoesRede();
    // The timeouts and the certificate bundle come from the shared network settings and are set
    // before the first call to the service.
    platform::safetrace::configura({rede.connectTimeoutMs, rede.timeoutMs, rede.tls.caBundle});
    for (; !q.Eof(); q.Next()) {
        try {
            // The address, the XML and the credentials are converted to ANSI for the call, and the
            // reply is converted back before it is compared or shown.
            const QByteArray r = platform::safetrace::envioXML(platform::safetrace::paraAnsi(c.url),
                                                               platform::safetrace::paraAnsi(q.FieldByName("xml_remessa").AsString()),
                                                               platform::safetrace::paraAnsi(c.usuario),
                                                               platform::safetrace::paraAnsi(c.senha));
            respostas << platform::safetrace::deAnsi(r);
        } catch (const platform::safetrace::EDLLSafeTrace& e) {
            throw ESafeTrace(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") + QString::fromUtf8(e.what()));
        }
    }
    return respostas.join(QStringLiteral(", "));
}

// Sets the load's state: 'E' with the date and user of the send, or 'P' after a failure. The 'P'
// branch leaves the date and user of an earlier send in place. A load without a safetrace row is
// not changed.
void marcaRomaneio(double romaneio, bool enviado)
{
    Query u;
    if (enviado)
        u.SQL.Add("update norva_ven.safetrace set situacao = 'E', data_envio = sysdate, usuario_envio = user");
    else
        u.SQL.Add("update norva_ven.safetrace set situacao = 'P'");
    u.SQL.Add(" where sequencial_romaneio = :romaneio");
    u.ParamByName("romaneio").SetAsFloat(romaneio);
    u.ExecSQL();
}

// Queues a message by inserting a row with enviado = 0; nothing is sent from here. Subject and
// text come from the company's configured template, with fixed texts as the fallback for each of
// them.
void GerarNotificacaoFalhaSafeTrace(double romaneio, double empresa, const QString& destinatario, const QString& resposta)
{
    try {
        Query t;
        t.SQL.Add("select a.assunto, a.mensagem, pn.remetente_default, pn.id_processo_notificacao");
        t.SQL.Add("  from norva_ven.parametros vp");
        t.SQL.Add("  join norva.auto_texto a on a.id_auto_texto = vp.id_auto_texto_safe_trace");
        t.SQL.Add("  join norva.processo_notificacao pn on pn.id_processo_notificacao = a.id_processo_notificacao");
        t.SQL.Add(" where vp.codigo_empresa = :empresa");
        t.ParamByName("empresa").SetAsFloat(empresa);
        t.Open();
        Query s;
        s.SQL.Add("select id_safetrace from norva_ven.safetrace where sequencial_romaneio = :romaneio");
        s.ParamByName("romaneio").SetAsFloat(romaneio);
        s.Open();

        const QString numero = QString::number(qint64(romaneio));
        QString mensagem = t.IsEmpty() || t.FieldByName("mensagem").IsNull()
                               ? QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.")
                               : t.FieldByName("mensagem").AsString();
        // The reply is appended before the placeholder is replaced, so it follows the template's
        // text in the message. The replacement ignores case, so a template may write
        // <sequencial_romaneio> as well.
        mensagem += ' ' + resposta;
        mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), numero, Qt::CaseInsensitive);
        const QString assunto = t.IsEmpty() || t.FieldByName("assunto").IsNull()
                                    ? QStringLiteral("Falha envio/estrutura Integração Safe Trace")
                                    : t.FieldByName("assunto").AsString();
        Query i;
        i.SQL.Add("insert into norva.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo,");
        i.SQL.Add("       remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa)");
        i.SQL.Add("values (:id, :processo, trunc(sysdate), trim(user), 'E', :remetente, :destinatario, :assunto, :mensagem, 0,");
        i.SQL.Add("       'NORVA_VEN.SAFETRACE', :chave, :empresa)");
        i.ParamByName("id").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA.SQ_NOTIFICACAO")));
        // Without a template there is no notification process or default sender to refer to, so
        // both are stored as null and the row is still created.
        if (t.IsEmpty()) {
            i.ParamByName("processo").Clear();
            i.ParamByName("remetente").Clear();
        } else {
            i.ParamByName("processo").SetAsFloat(t.FieldByName("id_processo_notificacao").AsFloat());
            i.ParamByName("remetente").SetAsString(t.FieldByName("remetente_default").AsString());
        }
        i.ParamByName("destinatario").SetAsString(destinatario);
        i.ParamByName("assunto").SetAsString(assunto);
        i.ParamByName("mensagem").SetAsString(mensagem);
        // The notification points to the load's safetrace row by its id. The id is looked up
        // because a load that failed before its XML was stored has no such row; the key is then
        // left empty.
        i.ParamByName("chave").SetAsString(s.IsEmpty() ? QString() : s.FieldByName("id_safetrace").AsString());
        i.ParamByName("empresa").SetAsFloat(empresa);
        i.ExecSQL();
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The error is shown instead of thrown, so that the caller can still throw the original
        // send failure, which would otherwise be replaced by this one.
        platform::ui::MessageDlg(QStringLiteral("Erro ao gerar Notificação. Erro: ") + QString::fromUtf8(e.what()),
                                 platform::ui::MsgDlgType::Error, platform::ui::mbOK);
    }
}

}  // namespace

// Produces the bare <pedido> XML of one order without storing or sending it. It checks neither the
// company's integration flag nor the customer's, unlike the list used for a load. An unknown order
// gives an empty string; an order with missing master data throws DadoAusente to the caller.
QString GerarXMLPedidoSafeTrace(double sequencialPedido, double codigoEmpresa)
{
    Query q;
    q.SQL.Add("select p.sequencial_pedido, p.numero_pedido, vp.destinatario_safe_trace, e.sif from norva_ven.pedido p");
    q.SQL.Add("  join norva_ven.parametros vp on vp.codigo_empresa = p.codigo_empresa");
    q.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = p.codigo_empresa");
    q.SQL.Add(" where p.sequencial_pedido = :pedido");
    q.ParamByName("pedido").SetAsFloat(sequencialPedido);
    q.Open();
    if (q.IsEmpty()) return QString();
    const PedidoRomaneio o{sequencialPedido, q.FieldByName("numero_pedido").AsString(),
                           q.FieldByName("destinatario_safe_trace").AsString(), q.FieldByName("sif").AsString()};
    const Pedido p = montaPedido(o, codigoEmpresa);
    return serializa(nullptr, &p);
}

namespace {

// The service took the order's report: the next send of the load leaves it out.
bool pedidoAceito(double pedido)
{
    // situacao 'A' is written by marcaPedidoAceito after a reply without failure. An order without
    // a row counts as not accepted.
    Query q;
    q.SQL.Add("select count(*) n from norva_ven.safetrace_pedido where sequencial_pedido = :pedido and situacao = 'A'");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    return q.FieldByName("n").AsInteger() > 0;
}

// To be called only after the reply was checked: from then on EnviarRomaneioSafeTrace skips the
// order, and its stored XML is neither rebuilt nor sent again.
void marcaPedidoAceito(double pedido)
{
    Query u;
    u.SQL.Add("update norva_ven.safetrace_pedido set situacao = 'A' where sequencial_pedido = :pedido");
    u.ParamByName("pedido").SetAsFloat(pedido);
    u.ExecSQL();
}

}  // namespace

// Sends the load's orders one by one. Example: of three orders the second has a product without
// EAN. The first and third are sent and marked 'A', the second is noted, the load becomes 'P', a
// notification is queued and an error is thrown. Once the EAN is registered, the next call skips
// the two accepted orders and handles just the second.
void EnviarRomaneioSafeTrace(const QString& xml, bool gravarXml, double sequencialRomaneio, double codigoEmpresa)
{
    bool integra = false;
    // Read outside the try block: a missing parameter throws straight to the caller, without
    // marking the load or queuing a notification, and the notification needs the address read
    // here. A company that does not take part returns quietly.
    const Configuracao c = leConfiguracao(codigoEmpresa, integra);
    if (!integra) return;
    QString ultimaResposta;
    QString destinatario = c.destinatario;
    // The load counts as sent only when every one of its orders was taken.
    QStringList deixados;
    try {
        for (const PedidoRomaneio& o : pedidosRomaneio(sequencialRomaneio, codigoEmpresa, 0)) {
            if (pedidoAceito(o.sequencial)) continue;
            // The xml argument only says, by not being empty, that stored XML may be reused; its
            // content is not what is sent. With an empty argument, or when nothing is stored for
            // the order, the data is read again.
            if (xml.isEmpty() || !temXmlGuardado(o.sequencial)) {
                try {
                    const Pedido p = montaPedido(o, codigoEmpresa);
                    if (gravarXml) GravarXMLSafeTrace(sequencialRomaneio, p);
                } catch (const DadoAusente& e) {
                    deixados << QStringLiteral("Pedido ") + o.numero + QStringLiteral(": ") + e.texto();
                    continue;
                }
            }
            ultimaResposta = EnviarXMLPedidoSafeTrace(o.sequencial, c);
            // The service reports a refusal in the text of its reply, so the word is searched for
            // anywhere in it and in any case. The throw ends the loop; orders accepted earlier
            // keep their 'A' and are not repeated by the next run.
            if (ultimaResposta.contains(QStringLiteral("FALHA"), Qt::CaseInsensitive))
                throw ESafeTrace(ultimaResposta + QStringLiteral(" Pedido: ") + o.numero);
            marcaPedidoAceito(o.sequencial);
        }
        // Thrown inside the try block on purpose of sharing the failure path below: the load is
        // marked 'P' and the notification is queued just as for a refused order. It waits until
        // the loop has ended, so the complete orders have already gone.
        if (!deixados.isEmpty()) throw ESafeTrace(QStringLiteral("Pedidos não enviados: ") + deixados.join(QStringLiteral("; ")));
        marcaRomaneio(sequencialRomaneio, true);
    } catch (const platform::data::Abort&) {
        // An Abort leaves without changing the load's state and without a notification. It needs
        // its own handler ahead of the general one, which would do both.
        throw;
    } catch (const std::exception& e) {
        // The state is stored first, then the notification, and the throw comes last, so the
        // caller hears of the failure after both were attempted. The message carries the list of
        // orders left out when there is one, otherwise the last reply received.
        marcaRomaneio(sequencialRomaneio, false);
        GerarNotificacaoFalhaSafeTrace(sequencialRomaneio, codigoEmpresa, destinatario,
                                       deixados.isEmpty() ? ultimaResposta : deixados.join(QStringLiteral("; ")));
        throw ESafeTrace(QStringLiteral("Falha no envio do XML. Erro: ") + QString::fromUtf8(e.what()));
    }
}

// Adds a line to the progress log and makes it visible at once, even while a long exchange keeps
// the event loop busy. A null log is accepted and ignored, so callers without a window can use the
// same call.
void ExibirLogRichEdit(platform::ui::ProgressLog* edit, const QString& texto, platform::ui::Color cor)
{
    if (!edit) return;
    edit->AddLine(texto, cor, cor != platform::ui::clBlack);
    // Focus is requested only when the control can take it, that is, when it is visible and
    // enabled.
    if (edit->isVisible() && edit->isEnabled()) edit->setFocus();
    edit->repaint();
    // Lets pending events run so that the window is redrawn. Other handlers, such as a button
    // click, can therefore run before this function returns, and callers must allow for that.
    QCoreApplication::processEvents();
}

}  // namespace integrations
