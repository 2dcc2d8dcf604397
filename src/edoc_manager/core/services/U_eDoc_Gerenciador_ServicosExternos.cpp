// What both managers hand to outside services around their work with the authority: before
// a romaneio's send the pre-authorisations of the card payments (Supplier Pay through the
// sales package, the payment-link checkout directly) are checked; once notes are authorised
// they are invoiced at Supplier Pay, their boletos asked for and the card payment captured;
// the romaneios of traceable customers go to SafeTrace; a cancelled note's invoicing is
// cancelled at Supplier Pay. (The trip-monitoring sends live in their own file.)
//
// None of the steps after the authority's answer undoes it: a failure is one red line and the
// next note follows. The note keeps the situation the authority gave it (an authorised note
// written back to processing would no longer say what the authority holds); its resolve runs
// the steps after the authorisation again.

#include "U_eDoc_Gerenciador.h"

#include "integrations/Cielo.API.Checkout.h"
#include "platform/data/Database.h"
#include "integrations/U_IntegracaoSafeTrace.h"

#include <QLocale>

namespace edoc_manager {

namespace {

// Builds its queries once, reopens them for each step and walks the rows, calling a database
// package, the card checkout or the traceability sender for each one. The notes worked on are
// those whose ids stand under key 1 of NORVA.CLAUSULA_IN, so that list must be filled before a
// step runs; only the cancellation takes its note as an argument. The query objects belong to the
// form and are shared, so a step must not run inside another's loop over the same query. Refused
// pre-authorisations and cancellations are raised to the caller, while the loops of the other
// steps log a row's failure and go on. data::Abort passes through every handler here.
QString texto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// For messages only: the Brazilian format gives 1234.5 as "1.234,50", which is no longer text a
// number can be read back from directly.
QString valor(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

// Ids come from the database as doubles; 'f' with no decimals writes 1234567 as "1234567", where
// QString's default format would give "1.23457e+06".
QString numero(double v) { return QString::number(v, 'f', 0); }

// One call of the Supplier Pay package for a note.
void chamarSupplierPay(const char* rotina, double id_nota_fiscal, bool confirma)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" begin ");
    // A procedure name cannot be a bind variable, so it is put into the text. Callers pass
    // literals, and the note's id stays a bound parameter.
    q.SQL.Add(QStringLiteral("   norva_ven.pkg_supplier_pay.%1(:p_id_nota_fiscal); ").arg(QLatin1String(rotina)));
    // The commit sits in the same block after the call, so it is reached only when the package
    // raises nothing. Pass false when the caller controls the transaction, because this commit
    // would end it.
    if (confirma) q.SQL.Add("   commit; ");
    q.SQL.Add(" end; ");
    q.ParamByName(QStringLiteral("p_id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    q.ExecSQL();
}

// The notes with their outgoing notes and sales orders.
void notasDosPedidos(data::Query& q)
{
    // Goes between a SELECT list and any further joins or the WHERE, and supplies the aliases NF,
    // NS and PE that the callers' SQL relies on. The joins are inner: a note without an outgoing
    // note or a sales order drops out.
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL NF");
    q.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA_SAIDA");
    q.SQL.Add("  JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
}

}  // namespace

// Writes the SQL of the five queries without opening any of them. Each step calls this first,
// directly or through abrirSupplierPayClientes, since the parameters exist only once the text is
// there.
void TF_eDoc_Gerenciador::criarConsultasServicosExternos()
{
    // SQL.Add appends, so a second pass would double each statement. The first query stands for
    // all five, which are filled together.
    if (Q_SupplierPayClientes.SQL.Count() > 0) return;
    // Notes of customers analysed in form 2. With FILTRAR_AUTORIZADA 1 only those the service
    // may invoice: authorised ones, and FS-DA ones already in processing when the analysis
    // type sends FS-DA notes before their authorisation.
    data::Query& s = Q_SupplierPayClientes;
    s.SQL.Add("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO");
    notasDosPedidos(s);
    s.SQL.Add("  JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PE.CODIGO_CLIENTE");
    // A left join keeps customers with no credit analysis type; their missing
    // SUPPLIER_ENVIO_NFE_FSDA then counts as 0, meaning not before authorisation.
    s.SQL.Add("  LEFT JOIN NORVA_FIN.TIPO_ANALISE_CREDITO T ON T.ID_TIPO_ANALISE_CREDITO = C.ID_TIPO_ANALISE_CREDITO");
    s.SQL.Add(" WHERE NF.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    s.SQL.Add("   AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2");
    // With 0 this test is already true and the situation is ignored. With 1, an emission form 5
    // note in 'P' passes only when the type's flag is 1, and one in 'A' passes with either flag. A
    // note with no emission form counts as form 1 and needs 'A'.
    s.SQL.Add("   AND (:FILTRAR_AUTORIZADA = 0");
    s.SQL.Add("        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5)");
    s.SQL.Add("        OR (NF.SITUACAO = 'A' AND NF.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)");
    s.SQL.Add("        OR (NF.SITUACAO IN ('P', 'A') AND NF.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 1))");
    s.SQL.Add(" ORDER BY NF.ID_NOTA_FISCAL");

    data::Query& c = Q_SupplierNotaCancelamento;
    c.SQL.Add("SELECT NF.ID_NOTA_FISCAL");
    notasDosPedidos(c);
    c.SQL.Add("  JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PE.CODIGO_CLIENTE");
    c.SQL.Add(" WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    c.SQL.Add("   AND PE.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL");
    // Once SUPPLIER_PAY_DATA_CANCELADA is filled the note no longer matches, so asking again for
    // the same note does nothing.
    c.SQL.Add("   AND NF.DATA_CANCELAMENTO IS NOT NULL AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL");
    c.SQL.Add("   AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2");

    data::Query& v = Q_VendasCartao;
    v.SQL.Add("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO, PE.SEQUENCIAL_PEDIDO,");
    v.SQL.Add("       EC.TIPO_INTEGRACAO_API, NF.VALOR_TOTAL");
    notasDosPedidos(v);
    v.SQL.Add("  JOIN NORVA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = PE.ID_ESPECIE_COBRANCA");
    v.SQL.Add(" WHERE NF.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    v.SQL.Add("   AND NF.SITUACAO = 'A' AND EC.TIPO = 'CT' AND EC.TIPO_INTEGRACAO_API = 1");
    v.SQL.Add(" ORDER BY NF.ID_NOTA_FISCAL");

    data::Query& h = Q_HistoricoTransacaoCartao;
    h.SQL.Add("SELECT H.VIGENCIA_AUTORIZACAO, H.VALOR, H.STATUS,");
    // The text is only for the message; the decision is taken on the numeric STATUS. Any value
    // outside 1 to 7, NULL included, falls to the ELSE.
    h.SQL.Add("       CASE H.STATUS WHEN 1 THEN 'Pendente' WHEN 2 THEN 'Pago' WHEN 3 THEN 'Negado' WHEN 4 THEN 'Expirado'");
    h.SQL.Add("                     WHEN 5 THEN 'Cancelado' WHEN 6 THEN 'Não Finalizado' WHEN 7 THEN 'Autorizado'");
    h.SQL.Add("                     ELSE 'Chargeback' END DESCRICAO_STATUS");
    h.SQL.Add("  FROM NORVA_VEN.HISTORICO_TRANSACAO_CARTAO H");
    h.SQL.Add(" WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND H.OPERACAO = 'F'");
    // The reader looks at the first row alone, so the newest entry must come first; the id settles
    // entries with the same date.
    h.SQL.Add(" ORDER BY H.DATA DESC, H.ID_HISTORICO_TRANSACAO_CARTAO DESC");

    data::Query& r = Q_RomaneioXMLSafeTrace;
    // Three selected notes of one romaneio give one row, so the romaneio is sent once.
    r.SQL.Add("SELECT DISTINCT NF.SEQUENCIAL_ROMANEIO");
    r.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL NF");
    r.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA_SAIDA");
    // The customer comes from the outgoing note here, not from the sales order, so notes without
    // an order are included.
    r.SQL.Add("  JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE");
    r.SQL.Add(" WHERE NF.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    // Only what the authority authorised leaves for traceability, whatever the sales side says.
    r.SQL.Add("   AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1 AND NS.SITUACAO = 'I' AND NF.SITUACAO = 'A'");
    r.SQL.Add("   AND NF.SEQUENCIAL_ROMANEIO IS NOT NULL");
    r.SQL.Add(" ORDER BY NF.SEQUENCIAL_ROMANEIO");
}

// Closing and opening again makes each step read the situations as they are now, not as the
// previous step found them.
void TF_eDoc_Gerenciador::abrirSupplierPayClientes(int filtrarAutorizada)
{
    criarConsultasServicosExternos();
    Q_SupplierPayClientes.Close();
    Q_SupplierPayClientes.ParamByName(QStringLiteral("FILTRAR_AUTORIZADA")).SetAsInteger(filtrarAutorizada);
    Q_SupplierPayClientes.Open();
}

// A refused Supplier Pay pre-authorisation is raised out of here, so the card query does not run
// and the caller must not go on to send.
void TF_eDoc_Gerenciador::servicosAntesEnvio()
{
    validarPreAutorizacaoSupplierPay();
    consultarPagamentoCartao();
}

// Invoicing is tried before the boletos are asked for. Each step selects its notes afresh and logs
// their failures, so a note whose invoicing failed still reaches the later steps.
void TF_eDoc_Gerenciador::servicosAposAutorizacao()
{
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    capturarPagamentoCartao();
}

// The first three steps take their notes from key 1, the cancellation from `notas`, whose cursor
// this moves. A cancellation that fails is raised and ends the loop, leaving the rows after it
// untried.
void TF_eDoc_Gerenciador::servicosAposResolve(data::Query& notas)
{
    servicosAposAutorizacao();
    // A note that was cancelled meanwhile (or held by a failed Supplier Pay cancellation)
    // has its invoicing cancelled now; only registered notes are touched.
    for (notas.First(); !notas.Eof(); notas.Next())
        cancelarFaturamentoSupplierPay(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
}

// ---- Supplier Pay ----

void TF_eDoc_Gerenciador::validarPreAutorizacaoSupplierPay()
{
    // The filter is off because these notes are still to be sent: with 1, a note neither
    // authorised nor in processing would be skipped unchecked.
    abrirSupplierPayClientes(0);
    data::Query& q = Q_SupplierPayClientes;
    for (q.First(); !q.Eof(); q.Next()) {
        exibirLog(QStringLiteral("Supplier Pay - Validando Pré-Autorizações...") + q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                  ui::clBlack);
        try {
            // Each note is committed on its own. If the second of three is refused, the first
            // stays revalidated and the third is not tried.
            chamarSupplierPay("revalidarpreautorizacao", q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(), true);
        } catch (const data::Abort&) {
            // Caught ahead of the general handler so that an abort leaves unchanged instead of
            // becoming a DataError with a translated message.
            throw;
        } catch (const std::exception& e) {
            // Nothing is sent on a pre-authorisation the service no longer holds.
            throw data::DataError(U_NORVA::TraduzMensagemErro(texto(e)));
        }
        exibirLog(QString(), ui::clGreen);
        exibirLog(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), ui::clGreen);
    }
}

// Runs after the authority has answered, so a refusal by the service is logged and the loop moves
// to the next note.
void TF_eDoc_Gerenciador::enviarFaturamentoSupplierPay()
{
    abrirSupplierPayClientes(1);
    data::Query& q = Q_SupplierPayClientes;
    for (q.First(); !q.Eof(); q.Next()) {
        const double id = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
        try {
            exibirLog(QStringLiteral("Supplier Pay - Enviando Faturamento ...") + q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                      ui::clBlack);
            // Committing note by note keeps the invoicing already accepted when a later note
            // fails.
            chamarSupplierPay("enviarfaturamento", id, true);
            exibirLog(QStringLiteral("Supplier Pay - Faturamento OK"), ui::clGreen);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(U_NORVA::TraduzMensagemErro(texto(e)), ui::clRed);
        }
    }
}

void TF_eDoc_Gerenciador::solicitarBoletosSupplierPay()
{
    // Opened again with the same filter, since the invoicing loop left the cursor at its end.
    // Whether the invoicing succeeded is not tested here.
    abrirSupplierPayClientes(1);
    data::Query& q = Q_SupplierPayClientes;
    for (q.First(); !q.Eof(); q.Next()) {
        try {
            exibirLog(QStringLiteral("Supplier Pay - Solicitando Boletos ...") + q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                      ui::clBlack);
            chamarSupplierPay("solicitarboletos", q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(), true);
            exibirLog(QStringLiteral("Supplier Pay - Boletos Ok"), ui::clGreen);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(U_NORVA::TraduzMensagemErro(texto(e)), ui::clRed);
        }
    }
}

// Does nothing for a note the query does not find. A failure is raised, not logged, so that a
// caller with its own transaction can undo its part too.
void TF_eDoc_Gerenciador::cancelarFaturamentoSupplierPay(double id_nota_fiscal)
{
    criarConsultasServicosExternos();
    data::Query& q = Q_SupplierNotaCancelamento;
    q.Close();
    q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
    q.Open();
    // Only the existence of a row matters; the query is closed before the transaction and the
    // package call begin.
    const bool registrada = !q.IsEmpty();
    q.Close();
    if (!registrada) return;
    exibirLog(QStringLiteral("Supplier Pay - Solicitando Cancelamento ..."), ui::clBlack);
    data::Database& db = *Q_SupplierNotaCancelamento.database();
    // When a transaction is already open it belongs to the caller: nothing is committed or rolled
    // back here, and the cancellation lasts only if the caller commits.
    const bool propria = !db.InTransaction();
    try {
        if (propria) db.StartTransaction();
        // Passes false because a commit inside the block would also make the caller's unfinished
        // work permanent.
        chamarSupplierPay("cancelarfaturamento", id_nota_fiscal, false);
        if (propria) db.Commit();
    } catch (const data::Abort&) {
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        // InTransaction is asked again because the failure may come from StartTransaction itself,
        // leaving nothing to roll back.
        if (propria && db.InTransaction()) db.Rollback();
        throw data::DataError(U_NORVA::TraduzMensagemErro(texto(e)));
    }
    exibirLog(QStringLiteral("Supplier Pay - Cancelamento Ok"), ui::clGreen);
}

// ---- card payment-link checkout ----

void TF_eDoc_Gerenciador::consultarPagamentoCartao()
{
    criarConsultasServicosExternos();
    data::Query& q = Q_VendasCartao;
    q.Close();
    q.Open();
    // The checkout object is created only when there is a card sale to ask about.
    if (q.IsEmpty()) return;
    integrations::TCieloCheckout checkout;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString pedido = numero(q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).AsFloat());
        try {
            exibirLog(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") +
                          q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                      ui::clBlack);
            QString json;
            const QString resultado = checkout.ConsultarPagamentoCheckoutOrderNumber(pedido, json);
            // Anything other than "OK" is taken as the error text; raised here, it becomes this
            // note's red line in the handler below.
            if (resultado != QLatin1String("OK")) throw data::DataError(resultado);
            data::Query& h = Q_HistoricoTransacaoCartao;
            h.Close();
            h.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).AsFloat());
            // Opened after the checkout call, so the history is read as it stands then. The checks
            // below use this row; the returned `json` is not examined.
            h.Open();
            const QString inicio = QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido;
            // A history without a term, or none at all, authorises nothing.
            const QDateTime vigencia = h.IsEmpty() ? QDateTime() : h.FieldByName(QStringLiteral("VIGENCIA_AUTORIZACAO")).AsDateTime();
            // With no history row the 0 only avoids reading an empty query: the missing term
            // already leads to the expired branch.
            const int status = h.IsEmpty() ? 0 : h.FieldByName(QStringLiteral("STATUS")).AsInteger();
            // The term is measured against the server's clock, not the workstation's, and the
            // exact moment of expiry still counts as valid. The checks exclude one another, so a
            // note shows only the first that fails.
            if (!vigencia.isValid() || U_NORVA::RetornaDataServidor() > vigencia) {
                    exibirLog(inicio + QStringLiteral(" expirou!"), ui::clRed);
            } else if (status != 2 && status != 7) {
                    // Only 2 (paid) and 7 (authorised) go on to the comparison of values.
                    exibirLog(inicio + QStringLiteral(" está com status (") + h.FieldByName(QStringLiteral("DESCRICAO_STATUS")).AsString() +
                              QStringLiteral(")"),
                          ui::clRed);
            } else {
                // A note of 150.10 against 150.00 authorised compares 15010 with 15000 and is
                // reported; equal or lower totals pass without a line.
                const double total = q.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat();
                const double autorizado = h.FieldByName(QStringLiteral("VALOR")).AsFloat();
                // Compared in cents: 100.00 against 100.00 must not differ by a rounding.
                if (std::llround(total * 100) > std::llround(autorizado * 100)) {
                            exibirLog(QStringLiteral("O Valor da Nota Fiscal (") + valor(total) +
                                  QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") + valor(autorizado) +
                                  QStringLiteral(")"),
                              ui::clRed);
                }
            }
            h.Close();
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(U_NORVA::TraduzMensagemErro(texto(e)), ui::clRed);
        }
    }
    q.Close();
}

void TF_eDoc_Gerenciador::capturarPagamentoCartao()
{
    criarConsultasServicosExternos();
    data::Query& q = Q_VendasCartao;
    // Read again so that notes authorised since the last opening are included.
    q.Close();
    q.Open();
    if (q.IsEmpty()) return;
    integrations::TCieloCheckout checkout;
    for (q.First(); !q.Eof(); q.Next()) {
        try {
            exibirLog(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") +
                          q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                      ui::clBlack);
            QString json;
            // Only the order number is handed over; no amount is passed from here.
            const QString resultado =
                checkout.CapturarTransacao(numero(q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).AsFloat()), json);
            if (resultado != QLatin1String("OK")) throw data::DataError(resultado);
            exibirLog(QStringLiteral("Integração Vendas Cartão - Transação OK"), ui::clGreen);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(U_NORVA::TraduzMensagemErro(texto(e)), ui::clRed);
        }
    }
    q.Close();
}

// ---- traceability ----

void TF_eDoc_Gerenciador::enviarSafeTrace()
{
    // Not part of servicosAntesEnvio or servicosAposAutorizacao: the caller starts it separately,
    // once the authorised situations are recorded, since the query takes only notes in 'A'.
    criarConsultasServicosExternos();
    data::Query& q = Q_RomaneioXMLSafeTrace;
    q.Close();
    q.Open();
    data::Query* ativo = obterDatasetAtivo();
    // Read once from the active dataset's current row and used for every romaneio of the loop;
    // with no active dataset the company goes as 0.
    const double empresa = ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double romaneio = q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
        try {
            exibirLog(QString(), ui::clBlack);
            exibirLog(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + numero(romaneio), ui::clBlack);
            integrations::EnviarRomaneioSafeTrace(QString(), true, romaneio, empresa);
            exibirLog(QStringLiteral("Envio do XML Concluído!"), ui::clGreen);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // The sender marked the romaneio pending and queued its notification; the user
            // still hears of it here.
            exibirLog(QStringLiteral("Falha ao enviar o XML da Safe Trace do Romaneio: ") + numero(romaneio) +
                          QStringLiteral(". Erro: ") + texto(e),
                      ui::clRed);
        }
    }
    q.Close();
}

}  // namespace edoc_manager
