#include "integrations/U_IntegracaoSafeTrace.h"

#include "framework/U_NORVA.h"
#include "integrations/ConfiguracaoRede.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/safetrace/DLLSafeTrace.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <vector>

namespace integrations {

using platform::data::Query;

namespace {

// ---- the service's message classes ----
struct LoteDesossa {
    QString inter;
};

struct Caixa {
    int codigoArquivo = 2;
    QString numeroPedido;
    qint64 codigoProduto = 0;
    QString nomeProduto, pesoLiquidoProduto, idCaixa, dataDesossa;
    LoteDesossa loteDesossa;
    QString sifFrigorifico, numeroNota, palete;
    qint64 cnpjDestino = 0;
};

struct Pedido {
    QString tipoProteina, numeroPedido, emailRetorno, sifFrigorifico, siglaWebService;
    std::vector<Caixa> caixas;
};

struct Configuracao {
    QString url, usuario, senha, destinatario;
};

struct PedidoRomaneio {
    double sequencial = 0;
    QString numero, destinatario, sif;
};

qint64 inteiro64(const QString& texto)
{
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw ESafeTrace("'" + texto + "' is not a valid integer value");
    return v;
}

QString digitos(const QString& texto) { return QString(texto).remove(QRegularExpression(QStringLiteral("\\D"))); }

// '9G990D000' with '.' as the decimal and ',' as the group separator, trimmed.
QString peso(double valor)
{
    QString t = QString::number(valor, 'f', 3);
    const bool negativo = t.startsWith('-');
    if (negativo) t.remove(0, 1);
    const int ponto = t.indexOf('.');
    QString inteira = t.left(ponto);
    for (int i = inteira.size() - 3; i > 0; i -= 3) inteira.insert(i, ',');
    return (negativo ? QStringLiteral("-") : QString()) + inteira + t.mid(ponto);
}

void elemento(QXmlStreamWriter& w, const QString& nome, const QString& valor)
{
    if (valor.isEmpty()) w.writeEmptyElement(nome);
    else w.writeTextElement(nome, valor);
}

void escrevePedido(QXmlStreamWriter& w, const Pedido& p)
{
    w.writeStartElement(QStringLiteral("pedido"));
    elemento(w, QStringLiteral("tipoProteina"), p.tipoProteina);
    elemento(w, QStringLiteral("numeroPedido"), p.numeroPedido);
    elemento(w, QStringLiteral("emailRetorno"), p.emailRetorno);
    elemento(w, QStringLiteral("sifFrigorifico"), p.sifFrigorifico);
    elemento(w, QStringLiteral("siglaWebService"), p.siglaWebService);
    // The slaughter entries behind the boxes are not traced yet: the list goes out empty.
    w.writeEmptyElement(QStringLiteral("entradas"));
    if (p.caixas.empty()) {
        w.writeEmptyElement(QStringLiteral("caixas"));
    } else {
        w.writeStartElement(QStringLiteral("caixas"));
        for (const Caixa& c : p.caixas) {
            w.writeStartElement(QStringLiteral("caixa"));
            elemento(w, QStringLiteral("codigoArquivo"), QString::number(c.codigoArquivo));
            elemento(w, QStringLiteral("numeroPedido"), c.numeroPedido);
            elemento(w, QStringLiteral("codigoProduto"), QString::number(c.codigoProduto));
            elemento(w, QStringLiteral("nomeProduto"), c.nomeProduto);
            elemento(w, QStringLiteral("pesoLiquidoProduto"), c.pesoLiquidoProduto);
            elemento(w, QStringLiteral("idCaixa"), c.idCaixa);
            elemento(w, QStringLiteral("dataDesossa"), c.dataDesossa);
            w.writeStartElement(QStringLiteral("loteDesossa"));
            elemento(w, QStringLiteral("inter"), c.loteDesossa.inter);
            w.writeEndElement();
            elemento(w, QStringLiteral("sifFrigorifico"), c.sifFrigorifico);
            elemento(w, QStringLiteral("numeroNota"), c.numeroNota);
            elemento(w, QStringLiteral("palete"), c.palete);
            elemento(w, QStringLiteral("cnpjDestino"), QString::number(c.cnpjDestino));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The enveloped document with the envelope (and, for a load list, its own element) taken out.
QString serializa(const std::vector<Pedido>* romaneio, const Pedido* pedido)
{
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
    texto.remove(QStringLiteral("<Envelope><Body><romaneio>"));
    texto.remove(QStringLiteral("</romaneio></Body></Envelope>"));
    texto.remove(QStringLiteral("<Envelope><Body>"));
    texto.remove(QStringLiteral("</Body></Envelope>"));
    // The writer ends the document with a line break the service's copy never had.
    while (texto.endsWith('\n')) texto.chop(1);
    return texto;
}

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
    Query q;
    q.SQL.Add("select p.sequencial_pedido, p.numero_pedido, vp.destinatario_safe_trace, e.sif");
    q.SQL.Add("  from norva_ven.pedido p");
    q.SQL.Add("  join norva_ven.parametros vp on vp.codigo_empresa = p.codigo_empresa");
    q.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = p.codigo_empresa");
    q.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
    q.SQL.Add(" where p.sequencial_romaneio = :romaneio and p.codigo_empresa = :empresa");
    q.SQL.Add("   and vp.integra_safe_trace = 1");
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

Pedido montaPedido(const PedidoRomaneio& origem, double empresa)
{
    try {
        Pedido p;
        p.numeroPedido = QString::number(qint64(origem.sequencial));
        p.sifFrigorifico = origem.sif;
        p.emailRetorno = origem.destinatario;
        p.siglaWebService = QStringLiteral("SAFETRACE");
        Query q;
        q.SQL.Add("select substr(to_char(p.sequencial_pedido), 1, 10) numero_pedido,");
        q.SQL.Add("       substr(nvl(ean.ean, pr.codigo_barras), 1, 13) codigo_produto,");
        q.SQL.Add("       substr(pr.descricao_faturamento, 1, 25) nome_produto, l.peso,");
        q.SQL.Add("       substr(l.numero_caixa, 1, 15) id_caixa,");
        q.SQL.Add("       to_char(l.data_producao, 'YYYY-MM-DD HH24:MI:SS') data_desossa,");
        q.SQL.Add("       to_char(le.data_abate, 'YYYY-MM-DD') data_abate, le.codigo_sif, ns.nota_saida, le.id_palete, c.cgc");
        q.SQL.Add("  from norva_ven.pedido p");
        q.SQL.Add("  join norva_ven.item_pedido ip on ip.sequencial_pedido = p.sequencial_pedido");
        q.SQL.Add("  join norva_ven.item_pedido_lote l on l.sequencial_item_pedido = ip.sequencial_item_pedido");
        q.SQL.Add("  join norva_pcp.lote_entrada le on le.id_lote_entrada = l.id_lote");
        q.SQL.Add("  join norva_ven.produto pr on pr.sequencial_produto = l.sequencial_produto");
        q.SQL.Add("  left join norva_ven.produto_ean ean on ean.sequencial_produto = pr.sequencial_produto");
        q.SQL.Add("        and ean.codigo_empresa = :empresa and ean.padrao = '13'");
        q.SQL.Add("  join norva_mat.nota_saida ns on ns.sequencial_pedido = p.sequencial_pedido");
        q.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
        q.SQL.Add(" where p.sequencial_pedido = :pedido");
        q.SQL.Add(" order by l.id_item_pedido_lote");
        q.ParamByName("empresa").SetAsFloat(empresa);
        q.ParamByName("pedido").SetAsFloat(origem.sequencial);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Caixa c;
            c.numeroPedido = q.FieldByName("numero_pedido").AsString();
            c.codigoProduto = inteiro64(q.FieldByName("codigo_produto").AsString());
            c.nomeProduto = q.FieldByName("nome_produto").AsString();
            c.pesoLiquidoProduto = peso(q.FieldByName("peso").AsFloat());
            c.idCaixa = q.FieldByName("id_caixa").AsString();
            const QString desossa = q.FieldByName("data_desossa").AsString();
            c.dataDesossa = desossa.isEmpty() ? QString() : desossa + QStringLiteral(" UTC");
            const QString abate = q.FieldByName("data_abate").AsString();
            c.loteDesossa.inter = abate.isEmpty() ? QString() : abate + QStringLiteral(" UTC");
            c.sifFrigorifico = q.FieldByName("codigo_sif").AsString();
            c.numeroNota = q.FieldByName("nota_saida").AsString();
            c.palete = q.FieldByName("id_palete").AsString();
            c.cnpjDestino = inteiro64(digitos(q.FieldByName("cgc").AsString()));
            p.caixas.push_back(c);
        }
        return p;
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw ESafeTrace(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") + QString::fromUtf8(e.what()));
    }
}

// Updates the row of that key, or inserts one ('E', not sent by hand).
void gravaLinha(const QString& tabela, const QString& chave, const QString& id, const QString& sequencia, double valorChave,
                const QString& xml)
{
    Query u;
    u.SQL.Add("update " + tabela + " set xml_remessa = :xml, data_geracao = sysdate, usuario_geracao = user");
    u.SQL.Add(" where " + chave + " = :chave");
    u.ParamByName("xml").SetAsString(xml);
    u.ParamByName("chave").SetAsFloat(valorChave);
    u.ExecSQL();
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
    const std::vector<Pedido> romaneioDoPedido{pedido};
    const QString xmlRomaneio = serializa(&romaneioDoPedido, nullptr);
    const QString xmlPedido = serializa(nullptr, &pedido);
    try {
        gravaLinha(QStringLiteral("norva_ven.safetrace"), QStringLiteral("sequencial_romaneio"), QStringLiteral("id_safetrace"),
                   QStringLiteral("NORVA_VEN.SQ_SAFETRACE"), romaneio, xmlRomaneio);
        gravaLinha(QStringLiteral("norva_ven.safetrace_pedido"), QStringLiteral("sequencial_pedido"),
                   QStringLiteral("id_safetrace_pedido"), QStringLiteral("NORVA_VEN.SQ_SAFETRACE_PEDIDO"),
                   pedido.numeroPedido.toDouble(), xmlPedido);
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw ESafeTrace(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") + QString::fromUtf8(e.what()));
    }
}

bool temXmlGuardado(double pedido)
{
    Query q;
    q.SQL.Add("select count(*) n from norva_ven.safetrace_pedido where sequencial_pedido = :pedido and xml_remessa is not null");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    return q.FieldByName("n").AsInteger() > 0;
}

QString EnviarXMLPedidoSafeTrace(double pedido, const Configuracao& c)
{
    Query q;
    q.SQL.Add("select xml_remessa from norva_ven.safetrace_pedido");
    q.SQL.Add(" where sequencial_pedido = :pedido and xml_remessa is not null order by id_safetrace_pedido");
    q.ParamByName("pedido").SetAsFloat(pedido);
    q.Open();
    QStringList respostas;
    const auto rede = OpcoesRede();
    platform::safetrace::configura({rede.connectTimeoutMs, rede.timeoutMs, rede.tls.caBundle});
    for (; !q.Eof(); q.Next()) {
        try {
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
        i.ParamByName("chave").SetAsString(s.IsEmpty() ? QString() : s.FieldByName("id_safetrace").AsString());
        i.ParamByName("empresa").SetAsFloat(empresa);
        i.ExecSQL();
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        platform::ui::MessageDlg(QStringLiteral("Erro ao gerar Notificação. Erro: ") + QString::fromUtf8(e.what()),
                                 platform::ui::MsgDlgType::Error, platform::ui::mbOK);
    }
}

}  // namespace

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

void EnviarRomaneioSafeTrace(const QString& xml, bool gravarXml, double sequencialRomaneio, double codigoEmpresa)
{
    bool integra = false;
    const Configuracao c = leConfiguracao(codigoEmpresa, integra);
    if (!integra) return;
    QString ultimaResposta;
    QString destinatario = c.destinatario;
    try {
        for (const PedidoRomaneio& o : pedidosRomaneio(sequencialRomaneio, codigoEmpresa, 0)) {
            if (xml.isEmpty() || !temXmlGuardado(o.sequencial)) {
                const Pedido p = montaPedido(o, codigoEmpresa);
                if (gravarXml) GravarXMLSafeTrace(sequencialRomaneio, p);
            }
            ultimaResposta = EnviarXMLPedidoSafeTrace(o.sequencial, c);
            if (ultimaResposta.contains(QStringLiteral("FALHA"), Qt::CaseInsensitive))
                throw ESafeTrace(ultimaResposta + QStringLiteral(" Pedido: ") + o.numero);
            marcaRomaneio(sequencialRomaneio, true);
        }
    } catch (const platform::data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        marcaRomaneio(sequencialRomaneio, false);
        GerarNotificacaoFalhaSafeTrace(sequencialRomaneio, codigoEmpresa, destinatario, ultimaResposta);
        throw ESafeTrace(QStringLiteral("Falha no envio do XML. Erro: ") + QString::fromUtf8(e.what()));
    }
}

void ExibirLogRichEdit(platform::ui::ProgressLog* edit, const QString& texto, platform::ui::Color cor)
{
    if (!edit) return;
    edit->AddLine(texto, cor, cor != platform::ui::clBlack);
    if (edit->isVisible() && edit->isEnabled()) edit->setFocus();
    edit->repaint();
    QCoreApplication::processEvents();
}

}  // namespace integrations
