// The cargo-insurance endorsement of the ticked CT-e: "Averbar Seguro" on the CT-e and trip
// tabs, and after a CT-e send, resolve or cancellation. An authorised CT-e is endorsed at its
// insurer's service, a cancelled one has its endorsement cancelled; cancelled CT-e whose
// cancellation the insurer refused are tried again while their insurer's window lasts. The
// outcome goes to the CT-e's insurance rows, its trip orders' insurance and the MDF-e
// carrying it, in one transaction per CT-e.

#include "U_eDoc_Nativo.h"

#include "edoc_control/U_AverbacaoSeguro.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace edoc_manager {

namespace {

using edoc_control::TTipoRetorno;
using edoc_control::TXMLAverbacao;

// Splits the statement at its line breaks and adds each piece to q.SQL as a line of its own, so a
// caller can pass a multi-line literal whole. It appends: a query that already has text keeps it.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// The reply goes in as a CLOB.
void memo(data::Query& q, const QString& xml)
{
    // The statement must have a parameter named :xml, as both callers' updates do. The type is set
    // after the value, so that the parameter is a Memo when the statement runs.
    data::Param& p = q.ParamByName(QStringLiteral("xml"));
    p.SetAsString(xml);
    p.DataType = data::FieldType::Memo;
}

// Reads the status from the table each time, trimmed so that it compares equal to a one-letter
// literal. A CT-e that is not found gives an empty string, which averbarCTes skips like any status
// other than A or C.
QString situacaoCTe(double id_cte)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT TRIM(C.SITUACAO) SITUACAO FROM NORVA_FIS.CTE C WHERE C.ID_CTE = :id_cte");
    q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SITUACAO")).AsString();
}

}  // namespace

void TF_eDoc_Nativo::criarAverbacao()
{
    btnAverbarSeguro = new ui::Button(TabSheetCTe, QStringLiteral("btnAverbarSeguro"), QStringLiteral("Averbar Seguro"));
    auto* barra = new QHBoxLayout();
    barra->addWidget(btnAverbarSeguro);
    barra->addStretch();
    // The cast is unchecked: TabSheetCTe must already have a QVBoxLayout when this method runs.
    static_cast<QVBoxLayout*>(TabSheetCTe->layout())->addLayout(barra);
    // The trip tab's button goes into that tab's own bar.
    btnAverbarSeguroManual =
        new ui::Button(TabSheetViagem, QStringLiteral("btnAverbarSeguroManual"), QStringLiteral("Averbar Seguro"));
    // Both buttons share one handler. What gets endorsed comes from selecionarCTe, not from the
    // button pressed.
    btnAverbarSeguro->OnClick = ui::method(this, &TF_eDoc_Nativo::btnAverbarSeguroClick);
    btnAverbarSeguroManual->OnClick = ui::method(this, &TF_eDoc_Nativo::btnAverbarSeguroClick);
}

// An Abort ends the action without a line in the log. Errors inside the two passes are already
// logged by averbarSeguroCTe, so the red line here is for what fails outside them, such as reading
// the selection.
void TF_eDoc_Nativo::btnAverbarSeguroClick(QObject*)
{
    try {
        RichProgresso->Clear();
        exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."), ui::clBlack);
        averbarSeguroCTe(*selecionarCTe());
    } catch (const data::Abort&) {
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Runs two passes, the caller's CT-e and then the pending cancellations, and puts the selection
// back on every way out of them. An Abort goes on to the caller, while any other failure of a pass
// is logged and ends here, so callers do not learn of it. A failure in the first pass skips the
// second.
void TF_eDoc_Gerenciador::averbarSeguroCTe(data::Query& query)
{
    // The ids are copied before anything else because the pending pass refills key 1 and reopens
    // Q_CTeSelecionado, which may be the very query passed in; its original rows could not be read
    // from it afterwards.
    std::vector<double> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
    // The pending CT-e took key 1: the selection goes back there before its rows are ticked again.
    const auto retica = [&] {
        U_NORVA::LimpaClausulaIn(1);
        for (double id : ids) U_NORVA::InsereClausulaIn(1, id);
        // Compared by address: only when the caller's query is Q_CTeSelecionado itself did the
        // pending pass replace its rows, so only then must it be reopened on the restored key.
        if (&query == &Q_CTeSelecionado) {
            Q_CTeSelecionado.Close();
            Q_CTeSelecionado.Open();
        }
        reselecionarDocumentos(query, QStringLiteral("ID_CTE"), false);
    };
    try {
        averbarCTes(query);
        averbarCTes(*selecionarCTeAverbacaoPendente());
    } catch (const data::Abort&) {
        retica();
        throw;
    } catch (const std::exception& e) {
        retica();
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        return;
    }
    retica();
}

// Fills key 1 straight from the database and returns the shared Q_CTeSelecionado reopened on it.
// The caller does not own the pointer and loses whatever selection the key and the query held, so
// it must save the ids first.
data::Query* TF_eDoc_Gerenciador::selecionarCTeAverbacaoPendente()
{
    // Without this the ticked CT-e would stay under key 1 and be processed again among the pending
    // ones.
    U_NORVA::LimpaClausulaIn(1);
    data::Query q(QStringLiteral("Data_Base"));
    // The CT-e's lowest-numbered insurance row with RESPONSAVEL_SEGURO 4 decides. It needs a
    // stored endorsement reply, and a null status counts as 'P'. The window counts calendar days,
    // without the time: with NUMERO_DIA_ENVIO 5, a CT-e issued on the 10th is still picked up on
    // the 15th but not on the 16th. A null there means the day of issue only.
    sql(q, QStringLiteral("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO)\n"
                          "SELECT 1, C.ID_CTE\n"
                          "  FROM NORVA_FIS.CTE C\n"
                          "  JOIN NORVA_FIS.CTE_SEGURO CS ON CS.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO)\n"
                          "         FROM NORVA_FIS.CTE_SEGURO S2 WHERE S2.ID_CTE = C.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4)\n"
                          "  JOIN NORVA_FIS.SEGURADORA S ON S.ID_SEGURADORA = CS.ID_SEGURADORA\n"
                          " WHERE C.SITUACAO = 'C'\n"
                          "   AND NVL(CS.SITUACAO_AVERBACAO, 'P') = 'P'\n"
                          "   AND CS.XML_RETORNO_AVERBACAO IS NOT NULL\n"
                          "   AND S.BO_ENVIAR_AVERBACAO_PENDENTE = 1\n"
                          "   AND TRUNC(SYSDATE) - TRUNC(C.DATA_EMISSAO) <= NVL(S.NUMERO_DIA_ENVIO, 0)"));
    q.ExecSQL();
    Q_CTeSelecionado.Close();
    Q_CTeSelecionado.Open();
    return &Q_CTeSelecionado;
}

// Handles the rows one by one, the current status choosing between endorsement and cancellation. A
// refusal by the insurer is stored and the loop goes on, but an exception leaves the loop: the
// remaining CT-e are not tried, and those already committed stay so.
void TF_eDoc_Gerenciador::averbarCTes(data::DataSet& query)
{
    bool avisado = false;  // the plain-http warning, once a run
    for (query.First(); !query.Eof(); query.Next()) {
        const double id = query.FieldByName(QStringLiteral("ID_CTE")).AsFloat();
        // Only an authorised CT-e is endorsed and only a cancelled one has it cancelled: the
        // row may say what the CT-e was before the send.
        const QString situacao = situacaoCTe(id);
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C")) continue;
        const bool cancelamento = situacao == QLatin1String("C");
        const QString tipo = cancelamento ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
        const TXMLAverbacao r =
            edoc_control::AverbaCTe(cancelamento ? 1 : 0, id, [this, &avisado](const QString& aviso) {
                // The flag belongs to one call of averbarCTes. As averbarSeguroCTe makes two, the
                // warning can show once in each pass.
                if (!avisado) exibirLog(aviso, ui::clMaroon);
                avisado = true;
            });
        switch (r.tipoRetorno) {
        case TTipoRetorno::trAverbado:
            exibirLog(QString(), ui::clGreen);
            // Stored before the success line is written, so a failure in the database never leaves
            // a success message in the log.
            gravarAverbacao(r, cancelamento, id);
            exibirLog(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + QStringLiteral(" ") + tipo +
                          QStringLiteral(" com Sucesso! Protocolo Averbação: ") + r.ProtocoloAverbacao,
                      ui::clGreen);
            break;
        // Stored exactly as trAverbado is, since gravarAverbacao sets apart only trErroAverbacao.
        case TTipoRetorno::trTeste:
            exibirLog(QString(), ui::clGreen);
            gravarAverbacao(r, cancelamento, id);
            exibirLog(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") +
                          r.ProtocoloAverbacao,
                      ui::clGreen);
            break;
        case TTipoRetorno::trErroAverbacao:
            exibirLog(QString(), ui::clRed);
            gravarAverbacao(r, cancelamento, id);
            // The number is taken from the row here, not from the reply's NumDoc as in the success
            // messages.
            exibirLog(QStringLiteral("Averbação Seguro. CTe ") + query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString() +
                          QStringLiteral(". Erro: ") + r.CodigoErro + QStringLiteral(" | ") + r.DescCompletaErro,
                      ui::clRed);
            break;
        // With no web service or no insurer there is nothing to record: the CT-e's rows stay as
        // they were and the log gets no line.
        case TTipoRetorno::trNaoUtilizaWebService:
        case TTipoRetorno::trNaoPossuiSeguradora:
            break;
        }
    }
}

// Writes one reply in one of three ways: a refusal, tested first and so covering both operations,
// an endorsement, or a cancellation. All the statements of a call succeed or fail together.
void TF_eDoc_Gerenciador::gravarAverbacao(const TXMLAverbacao& retorno, bool cancelamento, double id_cte)
{
    const bool recusa = retorno.tipoRetorno == TTipoRetorno::trErroAverbacao;
    // The text must fit the mask DD/MM/YYYY HH24:MI:SS used in the updates below. A reply with
    // 05/03/2024 and 14:30:00 gives "05/03/2024 14:30:00"; one without a date takes the database
    // server's clock, formatted the same way.
    const QString data = retorno.DataAverbacao.trimmed().isEmpty()
                             ? U_NORVA::RetornaDataServidor().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                             : retorno.DataAverbacao.trimmed() + QStringLiteral(" ") + retorno.HoraAverbacao.trimmed();
    const QString numero = retorno.ProtocoloAverbacao;
    data::Database* db = data::Database::find(QStringLiteral("Data_Base"));
    if (!db) throw data::DataError(QStringLiteral("O banco de dados \"Data_Base\" não está aberto."));
    // A transaction already open belongs to the caller: the updates join it, and committing or
    // rolling back is left to whoever started it.
    const bool minha = !db->InTransaction();
    if (minha) db->StartTransaction();
    try {
        // Only the issuer's insurance rows are the ones the insurer endorsed.
        const QString seguros = QStringLiteral(" WHERE ID_CTE = :id_cte AND RESPONSAVEL_SEGURO = 4");
        if (recusa) {
            data::Query q(QStringLiteral("Data_Base"));
            // Only the status changes. The stored endorsement reply and number survive a refused
            // cancellation, and selecionarCTeAverbacaoPendente needs that reply to find the CT-e
            // again.
            q.SQL.Add(QStringLiteral("UPDATE NORVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P'") + seguros);
            q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            q.ExecSQL();
        } else if (!cancelamento) {
            data::Query q(QStringLiteral("Data_Base"));
            q.SQL.Add("UPDATE NORVA_FIS.CTE_SEGURO");
            q.SQL.Add("   SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :xml, NUMERO_AVERBACAO = :numero,");
            q.SQL.Add("       USUARIO_AVERBACAO = TRIM(USER), DATA_AVERBACAO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),");
            q.SQL.Add("       SITUACAO_AVERBACAO = 'A'");
            q.SQL.Add(seguros);
            memo(q, retorno.XML);
            q.ParamByName(QStringLiteral("numero")).SetAsString(numero);
            q.ParamByName(QStringLiteral("data")).SetAsString(data);
            q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            q.ExecSQL();

            data::Query v(QStringLiteral("Data_Base"));
            // Reaches the insurance of the orders that this CT-e carries on its trip, matched by
            // trip and order together, and only where the insurer is also one of the CT-e's.
            sql(v, QStringLiteral("UPDATE NORVA_FIS.CTE_VIAGEM_PEDIDO_SEGURO\n"
                                  "   SET NUMERO_AVERBACAO = :numero\n"
                                  " WHERE EXISTS (SELECT 1 FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP\n"
                                  "                WHERE VP.ID_CTE = :id_cte\n"
                                  "                  AND VP.ID_CTE_VIAGEM = CTE_VIAGEM_PEDIDO_SEGURO.ID_CTE_VIAGEM\n"
                                  "                  AND VP.ID_PEDIDO = CTE_VIAGEM_PEDIDO_SEGURO.ID_PEDIDO)\n"
                                  "   AND ID_SEGURADORA IN (SELECT CS.ID_SEGURADORA FROM NORVA_FIS.CTE_SEGURO CS\n"
                                  "                          WHERE CS.ID_CTE = :id_cte)"));
            v.ParamByName(QStringLiteral("numero")).SetAsString(numero);
            v.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            v.ExecSQL();

            // The first insurance of each MDF-e carrying the CT-e gets the number once.
            data::Query m(QStringLiteral("Data_Base"));
            // The grouping picks one insurance per MDF-e: with rows 10 and 12, the number goes to
            // 10. NOT EXISTS makes a repeated endorsement with the same number insert nothing, and
            // a CT-e on no MDF-e inserts nothing either.
            sql(m, QStringLiteral("INSERT INTO NORVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)\n"
                                  "SELECT NORVA_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, S.ID_MDFE_SEGURO, :numero\n"
                                  "  FROM NORVA_FIS.MDFE_SEGURO S\n"
                                  " WHERE S.ID_MDFE_SEGURO IN (SELECT MIN(S2.ID_MDFE_SEGURO) FROM NORVA_FIS.MDFE_SEGURO S2\n"
                                  "                             WHERE S2.ID_MDFE IN (SELECT D.ID_MDFE FROM NORVA_FIS.MDFE_DOCUMENTO D\n"
                                  "                                                   WHERE D.ID_CTE = :id_cte)\n"
                                  "                             GROUP BY S2.ID_MDFE)\n"
                                  "   AND NOT EXISTS (SELECT 1 FROM NORVA_FIS.MDFE_SEGURO_AVERBACAO A\n"
                                  "                    WHERE A.ID_MDFE_SEGURO = S.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :numero)"));
            m.ParamByName(QStringLiteral("numero")).SetAsString(numero);
            m.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            m.ExecSQL();
        } else {
            // The MDF-e loses the number it was given at the endorsement, whatever protocol the
            // cancellation comes back with.
            data::Query anterior(QStringLiteral("Data_Base"));
            // Must run before the update below, which overwrites NUMERO_AVERBACAO. MIN without
            // grouping returns a row even when no insurance matches, so the field can be read
            // without testing for an empty result.
            anterior.SQL.Add(QStringLiteral("SELECT MIN(NUMERO_AVERBACAO) NUMERO FROM NORVA_FIS.CTE_SEGURO") + seguros);
            anterior.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            anterior.Open();
            QString endosso = anterior.FieldByName(QStringLiteral("NUMERO")).AsString();
            anterior.Close();
            // With no number on record, the cancellation's own protocol is the one looked for.
            if (endosso.isEmpty()) endosso = numero;

            data::Query q(QStringLiteral("Data_Base"));
            q.SQL.Add("UPDATE NORVA_FIS.CTE_SEGURO");
            // The cancellation has its own reply, user and date columns, so those of the
            // endorsement are kept; only the number and the status are replaced.
            q.SQL.Add("   SET XML_RETORNO_CANCELAMENTO = :xml, NUMERO_AVERBACAO = :numero, USUARIO_CANCELAMENTO = TRIM(USER),");
            q.SQL.Add("       DATA_CANCELAMENTO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'C'");
            q.SQL.Add(seguros);
            memo(q, retorno.XML);
            q.ParamByName(QStringLiteral("numero")).SetAsString(numero);
            q.ParamByName(QStringLiteral("data")).SetAsString(data);
            q.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            q.ExecSQL();

            data::Query m(QStringLiteral("Data_Base"));
            // Bound to the earlier number: if the endorsement was 111 and the cancellation returns
            // 222, CTE_SEGURO now holds 222 while the MDF-e row still holds 111. When none
            // matches, MIN is null and nothing is deleted.
            sql(m, QStringLiteral("DELETE FROM NORVA_FIS.MDFE_SEGURO_AVERBACAO\n"
                                  " WHERE ID_MDFE_SEGURO_AVERBACAO = (\n"
                                  "       SELECT MIN(A.ID_MDFE_SEGURO_AVERBACAO) FROM NORVA_FIS.MDFE_SEGURO_AVERBACAO A\n"
                                  "         JOIN NORVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO\n"
                                  "         JOIN NORVA_FIS.MDFE_DOCUMENTO D ON D.ID_MDFE = S.ID_MDFE\n"
                                  "        WHERE D.ID_CTE = :id_cte AND A.NUMERO_AVERBACAO = :numero)"));
            m.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
            m.ParamByName(QStringLiteral("numero")).SetAsString(endosso);
            m.ExecSQL();
        }
        if (minha) db->Commit();
    } catch (...) {
        // The second test covers a failure that has already ended the transaction, when there is
        // nothing left to roll back. The exception goes on so that averbarCTes stops and its
        // caller logs it.
        if (minha && db->InTransaction()) db->Rollback();
        throw;
    }
}

}  // namespace edoc_manager
