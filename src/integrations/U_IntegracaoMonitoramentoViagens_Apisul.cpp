// ApisulLog: the load registered as an SMP (a trip-monitoring request) over the service's
// SOAP interface, read back and cancelled. The SMP's number and year are kept on the load
// ("number/year") with the trip state 7 while it stands.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "integrations/ConfiguracaoRede.h"
#include "integrations/ISMP.h"
#include "platform/data/Field.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <stdexcept>

namespace integrations {

using platform::data::Query;
using namespace platform::ui;
using namespace integrations::apisul;

namespace {

// Swaps three capital letters one for one, so the length stays the same; lowercase letters and
// other accents pass through. "SÃO JOÃO" becomes "SAO JOAO", while "São João" is unchanged.
QString semAcentosMaiusculos(QString t)
{
    return t.replace(QStringLiteral("Ç"), QStringLiteral("C")).replace(QStringLiteral("Ã"), QStringLiteral("A")).replace(QStringLiteral("Õ"), QStringLiteral("O"));
}

// Works on a copy because remove() edits in place. "12.345.678/0001-90" gives "12345678000190"; a
// text without digits gives an empty one.
QString digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("\\D"))); }

// "-3" (hours) as "-03:00"; a text already in that form stays.
QString fuso(const QString& t)
{
    // An empty offset stays empty, so the timestamp built from it simply ends without one.
    if (t.contains(':') || t.isEmpty()) return t;
    bool ok = false;
    const double h = t.toDouble(&ok);
    if (!ok) return t;
    // Rounded to whole minutes on the absolute value, with the sign put back from h below. -3.5
    // gives 210 minutes, then 210 / 60 = 3 and 210 % 60 = 30, so "-03:30".
    const int minutos = int(std::abs(h) * 60 + 0.5);
    return QStringLiteral("%1%2:%3").arg(QChar(h < 0 ? '-' : '+')).arg(minutos / 60, 2, 10, QChar('0')).arg(minutos % 60, 2, 10, QChar('0'));
}

// The address with the number, at most 50 characters: the address is what is shortened.
QString enderecoComNumero(const QString& endereco, const QString& numero)
{
    const QString sufixo = QStringLiteral(",") + numero;
    // With the number "1200" the suffix takes 5 characters and leaves 45 for the address. The
    // floor of 0 matters because left() with a negative length returns the whole string, which
    // would undo the shortening.
    return endereco.left(std::max<qsizetype>(0, 50 - sufixo.size())) + sufixo;
}

// Shows one line per message, such as "Código: 12 - Mensagem: text". The caller picks the
// separator and colour by kind of message; an empty list shows nothing.
void mensagens(TF_IntegracaoMonitoramentoViagens& f, const std::vector<Mensagem>& lista, const QString& separador, Color cor)
{
    for (const Mensagem& m : lista) f.exibirLog(QStringLiteral("Código: ") + QString::number(m.Codigo) + separador + m.Texto, cor);
}

// The load freed for a new SMP.
void liberaSmp(int empresa, double romaneio)
{
    // State and SMP id are reset in one statement, so the load is not left with one of them
    // cleared and the other standing. Used after a cancellation and when a search finds the SMP
    // ended.
    Query u;
    u.SQL.Add("update norva_ven.romaneio set status_monitoramento = 0, id_integracao_apisul = null");
    u.SQL.Add(" where codigo_empresa = :codigo_empresa and sequencial_romaneio = :sequencial_romaneio");
    u.ParamByName("codigo_empresa").SetAsInteger(empresa);
    u.ParamByName("sequencial_romaneio").SetAsFloat(romaneio);
    u.ExecSQL();
}

// The integration row of the SMP login: its token (an integer), API, resource name and the
// service's address.
struct LinhaSmp {
    int token = 0;
    double idApi = 0;
    QString recurso, url;
};

// Reuses the form's shared query, closing it before the parameters change, and copies the fields
// out so that callers do not depend on it staying open. An absent row is not an error here: the
// result then has token 0 and empty texts.
LinhaSmp linhaSmp(Query& q, double idApi)
{
    q.Close();
    q.ParamByName("id_integracao_api").SetAsFloat(idApi);
    q.ParamByName("nome_recurso").SetAsString(QStringLiteral("SMP"));
    q.Open();
    LinhaSmp l;
    if (q.IsEmpty()) return l;
    // The token is stored as text; toInt() gives 0 when it is empty or not a whole number.
    l.token = q.FieldByName("token").AsString().trimmed().toInt();
    l.idApi = q.FieldByName("id_integracao_api").AsFloat();
    l.recurso = q.FieldByName("nome_recurso").AsString();
    l.url = q.FieldByName("recurso").AsString();
    return l;
}

}  // namespace

// Works in three stages: the whole SMP is built from the database, the service is called, and only
// an accepted reply changes the load. A failure in the first two stages is logged with status 500,
// a refusal with 400 and a success with 200.
void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick(QObject*)
{
    // Read again on each click, so the check sees the load as it is stored now. A load that
    // already has an SMP year stops here, before anything is built or logged, which keeps it from
    // being registered twice.
    abreConsultaRomaneio(Q_ValidaStatusRomaneio);
    if (!Q_ValidaStatusRomaneio.IsEmpty() && !Q_ValidaStatusRomaneio.FieldByName("anosmp").AsString().isEmpty()) {
        exibirLog(QStringLiteral("Romaneio já possui SMP"), clGreen);
        return;
    }
    // Declared outside the try because the handlers and the final logging need the resource name.
    // If the failure comes before the row is read, that name is empty.
    LinhaSmp linha;
    SMPModeloIntegracao2 smp;
    // Cleared first, since the log entries below take the request text from this memo; a failure
    // while building must not be logged with the request of an earlier send.
    mmRequest->clear();
    try {
        exibirLog(QStringLiteral("Enviando Romaneio:") + numeroRomaneio(), clBlack);
        linha = linhaSmp(Q_ParametrosIntegracao, vIdApi);
        token = linha.token;

        Query r;
        r.SQL.Add("select t.cgc transportadora_cnpj, to_char(r.data_saida, 'YYYY-MM-DD') data_saida, r.horario_saida,");
        r.SQL.Add("       r.observacoes, e.uf, r.id_tipo_operacao_transp, tp.codigo_integracao_apisullog,");
        r.SQL.Add("       replace(replace(q.numero_placa, ' ', ''), '-', '') placa, q.tipo_frota tipofrota, q.rastreador,");
        r.SQL.Add("       q.id_fabricante, q.id_tipo_comunicacao, f.nome motorista_nome, en.cgc_cpf cpf_cnpj_moto,");
        r.SQL.Add("       case when en.tipo_entidade = 'J' then 2 else 1 end tipomotorista");
        r.SQL.Add("  from norva_ven.romaneio r");
        // Only the company is an inner join. Carrier, operation type, vehicle and driver are left
        // joins, so a load lacking one of them still gives its row, with nulls that are tested
        // further down.
        r.SQL.Add("  join norva_fis.empresa e on e.codigo_empresa = r.codigo_empresa");
        r.SQL.Add("  left join norva_ven.transportadora t on t.sequencial_transportadora = r.sequencial_transportadora");
        r.SQL.Add("  left join norva_ven.tipo_operacao_transp tp on tp.id_tipo_operacao_transp = r.id_tipo_operacao_transp");
        r.SQL.Add("  left join norva_fro.equipamento q on q.codigo_equipamento = r.codigo_veiculo");
        r.SQL.Add("  left join norva_rh.funcionario f on f.codigo_funcionario = r.codigo_motorista");
        r.SQL.Add("  left join norva_ven.entidade en on en.id_entidade = f.id_entidade");
        r.SQL.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");
        abreConsultaRomaneio(r);
        // Caught by the handler below: the text is shown in red and logged, and nothing is sent.
        if (r.IsEmpty()) throw std::runtime_error("Romaneio não encontrado.");
        // Reads the current row of r at the moment it is called, so r has to stay open while the
        // SMP is being filled.
        const auto campo = [&r](const char* c) { return r.FieldByName(QString::fromLatin1(c)).AsString(); };
        const QString transportadora = digitos(campo("transportadora_cnpj"));
        // Joins date, time and offset into an ISO 8601 timestamp: the time 08:30:00 with an offset
        // of -3 ends as "T08:30:00.000-03:00". The time column is used as it is stored, so it must
        // already hold hours, minutes and seconds. The offset follows the company's state, not the
        // customer's.
        smp.DataInicioViagem = campo("data_saida") + QStringLiteral("T") + campo("horario_saida") + QStringLiteral(".000") +
                               fuso(RetornaFusoHorario(campo("uf")));
        smp.IdTipoOperacao = campo("codigo_integracao_apisullog");
        // Q_Parametros is not opened in this method; it must already stand on the company's
        // parameters.
        smp.CNPJEmbarcador = Q_Parametros.FieldByName("cnpj_embarcador_apisullog").AsString();
        smp.CNPJTransportadora = transportadora;
        smp.Observacao = campo("observacoes");
        // A null plate means no vehicle on the load, or one without a plate. The SMP then goes out
        // with an empty vehicle list instead of a blank entry.
        if (!r.FieldByName("placa").IsNull()) {
            Veiculo v;
            v.EmitenteCNPJ = transportadora;
            v.TipoVeiculo = campo("tipofrota");
            v.Placa = campo("placa");
            v.Rastreadores.push_back({r.FieldByName("id_fabricante").AsFloat(), transportadora, campo("rastreador"),
                                      r.FieldByName("id_tipo_comunicacao").AsFloat()});
            smp.Veiculos.push_back(v);
        }
        // The name serves as the test for a driver, because the left join gives null when the load
        // has none.
        if (!r.FieldByName("motorista_nome").IsNull())
            smp.Motoristas.push_back({campo("motorista_nome"), 1, digitos(campo("cpf_cnpj_moto")), r.FieldByName("tipomotorista").AsInteger()});

        // The stops: the company first, then each order's place (foreign ones left out), each
        // with the load's value as its cargo.
        Query pontos;
        // The constant in the first column puts the company (0) ahead of the orders (1) once
        // sorted. The loop below relies on this when it treats the first row as the origin.
        pontos.SQL.Add("select 0 ordem, e.codigo_empresa codigo, nvl(e.nome_fantasia, e.razao_social) nome, e.logradouro endereco,");
        pontos.SQL.Add("       e.numero_endereco numero, ce.descricao cidade, e.uf estado, e.cep");
        pontos.SQL.Add("  from norva_fis.empresa e");
        pontos.SQL.Add("  left join norva_fin.cidade ce on ce.id_cidade = e.id_cidade");
        pontos.SQL.Add(" where e.codigo_empresa = :codigo_empresa");
        // "union all" keeps equal rows, so two orders for the same customer and address become two
        // stops.
        pontos.SQL.Add("union all");
        // An order with a delivery place stops there, else at its customer's address.
        pontos.SQL.Add("select 1, c.codigo_cliente, nvl(c.nome_fantazia, c.razao_social),");
        // Each column is chosen by whether a delivery place exists, not by whether its own value
        // is null. A place without a number therefore stays without one and never borrows the
        // number of the customer's address.
        pontos.SQL.Add("       case when le.id_local_entrega is null then c.endereco else le.endereco end,");
        pontos.SQL.Add("       case when le.id_local_entrega is null then c.numero else le.numero end,");
        pontos.SQL.Add("       case when le.id_local_entrega is null then cc.descricao else cl.descricao end,");
        pontos.SQL.Add("       case when le.id_local_entrega is null then c.uf else cl.uf end,");
        pontos.SQL.Add("       case when le.id_local_entrega is null then c.cep else le.cep end");
        pontos.SQL.Add("  from norva_ven.pedido p");
        pontos.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = p.codigo_cliente");
        pontos.SQL.Add("  left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade");
        pontos.SQL.Add("  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega");
        pontos.SQL.Add("  left join norva_fin.cidade cl on cl.id_cidade = le.id_cidade");
        pontos.SQL.Add(" where p.sequencial_romaneio = :sequencial_romaneio and p.codigo_empresa = :codigo_empresa");
        // The nvl keeps orders whose state is missing: comparing null with 'EX' would not be true
        // and would drop the stop without notice.
        pontos.SQL.Add("   and nvl(case when le.id_local_entrega is null then c.uf else cl.uf end, ' ') <> 'EX'");
        // Sorts by position: group, code, address and number. Inserting or moving a column in the
        // selects changes the order of the stops unless these positions follow.
        pontos.SQL.Add(" order by 1, 2, 4, 5");
        abreConsultaRomaneio(pontos);
        Query valor;
        // The nvl turns the sum into 0 when the load has no invoices, so there is always one row
        // with a usable number.
        valor.SQL.Add("select nvl(sum(ns.valor_total), 0) valor from norva_mat.nota_saida ns");
        valor.SQL.Add("  join norva_ven.pedido p on p.sequencial_pedido = ns.sequencial_pedido");
        valor.SQL.Add(" where p.sequencial_romaneio = :sequencial_romaneio and p.codigo_empresa = :codigo_empresa");
        abreConsultaRomaneio(valor);
        // Two fixed decimals with a point, whatever the machine's locale: 1234.5 gives "1234.50".
        const QString valorCarga = QString::number(valor.FieldByName("valor").AsFloat(), 'f', 2);
        for (bool primeiro = true; !pontos.Eof(); pontos.Next(), primeiro = false) {
            const auto p = [&pontos](const char* c) { return pontos.FieldByName(QString::fromLatin1(c)).AsString(); };
            Ponto ponto;
            // The cut at 30 applies to the name alone. The identifier puts the code and " - " in
            // front of it afterwards and can be longer.
            const QString nome = semAcentosMaiusculos(p("nome")).left(30);
            ponto.Identificador = p("codigo") + QStringLiteral(" - ") + nome;
            ponto.Apelido = nome;
            ponto.Endereco = enderecoComNumero(p("endereco"), p("numero"));
            ponto.Cidade = p("cidade");
            ponto.Estado = p("estado");
            ponto.Pais = QStringLiteral("BR");
            ponto.CEP = digitos(p("cep"));
            ponto.IdTipoPontoSMP = primeiro ? 1 : 2;
            // The origin carries no cargo. The value is not divided among the stops: with three
            // orders on a load worth 9000.00, each stop states 9000.00.
            if (!primeiro) ponto.Cargas.push_back({QStringLiteral("DEMAIS PERCURSOS"), QStringLiteral("DIVERSOS"), valorCarga});
            smp.Pontos.push_back(ponto);
        }
        // Done last and still inside the try, so a problem with the address is reported like any
        // other failure before the call.
        PreparaClienteSoap(HTTPRIO, linha.url);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
        exibirLog(texto, clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("InsereSMP"), texto, mmRequest->Text(), numeroRomaneio(), 500, vIdApi);
        return;
    }
    RetornoInsereSMP2 retorno;
    try {
        // Uses the form's own HTTPRIO, unlike the search and the cancellation, which create a
        // local one and log an empty request text.
        retorno = ISMP(HTTPRIO).InsereSMP(token, smp);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
        exibirLog(texto, clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("InsereSMP"), texto, mmRequest->Text(), numeroRomaneio(), 500, vIdApi);
        return;
    }
    // The service's own flag decides, not the presence of messages: an accepted SMP may come with
    // warnings, which are shown in blue further down.
    if (retorno.TransacaoOk) {
        // The SMP is the romaneio's whether or not the service added messages to it.
        mensagens(*this, retorno.MensagensSucesso, QStringLiteral(" - "), clGreen);
        // This text hides the outer smp, the model that was sent, for the rest of the branch.
        const QString smp = retorno.NumeroSMP + QStringLiteral("/") + retorno.AnoSMP;
        Query u;
        u.SQL.Add("update norva_ven.romaneio set status_monitoramento = 7, id_integracao_apisul = :smp");
        u.SQL.Add(" where codigo_empresa = :codigo_empresa and sequencial_romaneio = :sequencial_romaneio");
        u.ParamByName("smp").SetAsString(smp);
        u.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
        u.ParamByName("sequencial_romaneio").SetAsFloat(vSequencialRomaneio);
        u.ExecSQL();
        mensagens(*this, retorno.MensagensAviso, QStringLiteral(" - "), clBlue);
        exibirLog(QStringLiteral("SMP Inserido: ") + smp, clGreen);
        // Set only on this path; a refusal or a failure leaves the flag as it was.
        vViagemFaturada = true;
        // The logged reply is the text of the form's progress box, so this must come after the
        // lines above have been shown.
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("InsereSMP"), memoRetorno->toPlainText(), mmRequest->Text(),
                           numeroRomaneio(), 200, vIdApi);
    } else {
        // A refusal leaves the load's row untouched, so it can be corrected and sent again.
        mensagens(*this, retorno.MensagensErro, QStringLiteral(" - Mensagem: "), clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("InsereSMP"), memoRetorno->toPlainText(), mmRequest->Text(),
                           numeroRomaneio(), 400, vIdApi);
    }
}

// Asks the service for the SMP's current status and shows it. The load changes only when that
// status says the SMP has ended; a failed call or a refused search leaves it as it is.
void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick(QObject*)
{
    abreConsultaRomaneio(Q_ValidaStatusRomaneio);
    const QString numero = Q_ValidaStatusRomaneio.IsEmpty() ? QString() : Q_ValidaStatusRomaneio.FieldByName("numerosmp").AsString();
    if (numero.isEmpty()) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), clBlue);
        return;
    }
    exibirLog(QStringLiteral("Iniciando Busca Romaneio:") + numeroRomaneio(), clBlack);
    const LinhaSmp linha = linhaSmp(Q_ParametrosIntegracao, vIdApi);
    token = linha.token;
    RetornoBuscaSMP2 retorno;
    try {
        platform::soap::THTTPRIO rio;
        PreparaClienteSoap(rio, linha.url);
        // The key is passed as year, then number, the reverse of the "number/year" text kept on
        // the load.
        retorno = ISMP(rio).BuscaSMP(token, {Q_ValidaStatusRomaneio.FieldByName("anosmp").AsString(), numero});
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
        exibirLog(texto, clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("BuscaSMP"), texto, QString(), numeroRomaneio(), 500, vIdApi);
        return;
    }
    if (!retorno.TransacaoOk) {
        mensagens(*this, retorno.MensagensErro, QStringLiteral(" - Mensagem: "), clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("BuscaSMP"), memoRetorno->toPlainText(), QString(), numeroRomaneio(), 400,
                           vIdApi);
        return;
    }
    exibirLog(retorno.Status, clGreen);
    // Exact comparisons, including case and accents; with any other status the SMP stays on the
    // load. The accented text needs QStringLiteral, because QLatin1String would read its UTF-8
    // bytes as separate Latin-1 characters and never match.
    if (retorno.Status == QLatin1String("Cancelada") || retorno.Status == QStringLiteral("Não aprovada") ||
        retorno.Status == QLatin1String("Recusada")) {
        exibirLog(QStringLiteral("Executando update para reutilização do SMP"), clBlue);
        liberaSmp(vCodigoEmpresa, vSequencialRomaneio);
        exibirLog(QStringLiteral("Update concluído"), clGreen);
    }
    // Reached whether or not the load was freed: 200 records that the search itself was answered.
    GravaLogIntegracao(linha.recurso, 0, QStringLiteral("BuscaSMP"), memoRetorno->toPlainText(), QString(), numeroRomaneio(), 200, vIdApi);
}

// Cancels at the service first and frees the load only once the service confirms, so a failed or
// refused attempt keeps the SMP number needed to try again.
void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick(QObject*)
{
    const LinhaSmp linha = linhaSmp(Q_ParametrosIntegracao, vIdApi);
    token = linha.token;
    abreConsultaRomaneio(Q_ValidaStatusRomaneio);
    const QString numero = Q_ValidaStatusRomaneio.IsEmpty() ? QString() : Q_ValidaStatusRomaneio.FieldByName("numerosmp").AsString();
    if (numero.isEmpty()) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), clBlue);
        return;
    }
    exibirLog(QStringLiteral("Cancelando Romaneio:") + numeroRomaneio(), clBlack);
    RetornoCancelaSMP2 retorno;
    try {
        platform::soap::THTTPRIO rio;
        PreparaClienteSoap(rio, linha.url);
        retorno = ISMP(rio).CancelaSMP(token, {Q_ValidaStatusRomaneio.FieldByName("anosmp").AsString(), numero});
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
        exibirLog(texto, clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("CancelamentoSMP"), texto, QString(), numeroRomaneio(), 400, vIdApi);
        return;
    }
    if (!retorno.TransacaoOk) {
        mensagens(*this, retorno.MensagensErro, QStringLiteral(" - Mensagem: "), clRed);
        GravaLogIntegracao(linha.recurso, 0, QStringLiteral("CancelamentoSMP"), memoRetorno->toPlainText(), QString(), numeroRomaneio(),
                           400, vIdApi);
        return;
    }
    // Two flags have to agree: TransacaoOk tells that the request was accepted, SMPCancelada that
    // the SMP was really cancelled. With only the first, the load keeps its SMP and its state.
    if (!retorno.SMPCancelada) return;
    liberaSmp(vCodigoEmpresa, vSequencialRomaneio);
    // Logged before the closing line is shown, so the recorded text does not contain it; the send
    // does the opposite with its "SMP Inserido" line.
    GravaLogIntegracao(linha.recurso, 0, QStringLiteral("CancelamentoSMP"), memoRetorno->toPlainText(), QString(), numeroRomaneio(), 200,
                       vIdApi);
    exibirLog(QStringLiteral("Cancelamento SMP Concluído"), clGreen);
}

}  // namespace integrations
