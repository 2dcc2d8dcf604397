// Trip monitoring of the romaneios a manager was opened on (key 14 of NORVA.CLAUSULA_IN):
// after a send, each romaneio of a company that hands its loads to a trip-monitoring layout
// ('T' Trafegus, 'A' ApisulLog), with no note still pending and not sent yet, goes through a
// trip-monitoring form of its own, created by the manager and never shown. The form writes
// its own progress; the manager says in its box how each romaneio ended.
//
// Ravex's SOAP trip service takes the romaneios of the selected notes instead: after a send
// those not sent yet ('P'), after a cancellation those sent ('A', 'M') that no longer hold an
// authorised note; the trip sender records the outcome on the romaneio itself.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Nativo.h"

#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoSafeTrace.h"

#include "platform/ui/Dialogs.h"

namespace edoc_manager {

// The gate for the trip-monitoring route: it looks up the company of the active dataset's current
// row and asks whether its parameters turn monitoring on with layout 'T' or 'A'. The same two
// conditions stand in the query of integrarMonitoramentoViagem, so a change to one belongs in the
// other too.
bool TF_eDoc_Gerenciador::integraMonitoramentoViagem()
{
    data::Query* ativo = obterDatasetAtivo();
    if (!ativo) return false;
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT 1 FROM NORVA_VEN.PARAMETROS P");
    q.SQL.Add(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.UTILIZA_MONITORAMENTO_VIAGEM = 1");
    q.SQL.Add("   AND P.LAYOUT_INTEGRACAO IN ('T', 'A')");
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    q.Open();
    // Only the existence of a row counts; the selected 1 is never read.
    return !q.IsEmpty();
}

// Runs one pass over the romaneios of the clause rows. Each one that qualifies gets its own form,
// filled, started and read back within the same turn of the loop, so the outcome logged is that
// romaneio's own.
void TF_eDoc_Gerenciador::integrarMonitoramentoViagem()
{
    data::Query& q = Q_RomaneioEnvioMonitoramentoViagem;
    // The query is a member and keeps its text between calls. The lines are added only while it is
    // empty, as a second round of Add would append the statement to itself.
    if (q.SQL.Count() == 0) {
        // A romaneio that is part of a trans-shipment goes as its master romaneio.
        q.SQL.Add("SELECT P.UTILIZA_MONITORAMENTO_VIAGEM,");
        // With TRANSBORDO_CARGA 1 and master 100, romaneio 120 comes out as 100; with no master it
        // stays 120. The alias covers the output column only: the subqueries and the ORDER BY name
        // R.SEQUENCIAL_ROMANEIO and still work on 120.
        q.SQL.Add("       CASE WHEN NVL(R.TRANSBORDO_CARGA, 0) = 1 THEN NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO)");
        q.SQL.Add("            ELSE R.SEQUENCIAL_ROMANEIO END SEQUENCIAL_ROMANEIO,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO T WHERE T.SEQUENCIAL_ROMANEIO_MESTRE = R.SEQUENCIAL_ROMANEIO");
        q.SQL.Add("           AND T.SEQUENCIAL_ROMANEIO <> R.SEQUENCIAL_ROMANEIO) POSSUI_ROMANEIO_TRANSBORDO,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
        // A note with no SITUACAO counts as pending, the same as 'G'.
        q.SQL.Add("         WHERE PE.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND NVL(NS.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
        q.SQL.Add("         WHERE PE.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND NS.SITUACAO = 'I') POSSUI_NOTA_APROVADAS,");
        // A romaneio with no status yet reads as 'P', so it passes the loop's status test like one
        // marked 'P'.
        q.SQL.Add("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO");
        q.SQL.Add("  FROM NORVA_VEN.ROMANEIO R");
        q.SQL.Add("  JOIN NORVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA");
        q.SQL.Add(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 14)");
        q.SQL.Add("   AND P.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND P.LAYOUT_INTEGRACAO IN ('T', 'A')");
        q.SQL.Add(" ORDER BY R.SEQUENCIAL_ROMANEIO");
    }
    // Closing first makes the statement run again, so that this call sees the clause rows, note
    // states and statuses as they are now.
    q.Close();
    q.Open();
    // The heading depends on rows being found, not on their being sent: it also appears when the
    // loop then skips every row.
    if (!q.IsEmpty()) exibirLog(QStringLiteral("Iniciando Integração"), ui::clBlack);
    data::Query* ativo = obterDatasetAtivo();
    // Taken once from the active dataset's current row and given to each form of the loop; 0 when
    // there is no active dataset.
    const int empresa = ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger() : 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString status = q.FieldByName(QStringLiteral("STATUS_MONITORAMENTO")).AsString();
        // A single pending note holds the whole romaneio back: with status 'P' and two pending
        // notes the row is skipped, and a later call takes it once the count is 0. Any status
        // other than 'P' or '0' is left alone.
        if (q.FieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).AsInteger() != 1 ||
            q.FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES")).AsInteger() > 0 ||
            (status != QLatin1String("P") && status != QLatin1String("0")))
            continue;
        const double romaneio = q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
        // The try stands inside the loop so that a romaneio that raises ends as a red line and the
        // next one still gets its turn.
        try {
            exibirLog(QString(), ui::clBlack);
            // Owned by the manager: it lives as long as the manager does.
            auto* f = new integrations::TF_IntegracaoMonitoramentoViagens(this);
            // The global is pointed at the new form before its handlers run. It owns nothing and,
            // after the loop, still points to the last form created.
            integrations::F_IntegracaoMonitoramentoViagens = f;
            // Company and romaneio have to be set before FormShow and btn_EnviaClick, which are
            // called by hand here because no window event will trigger them.
            f->vCodigoEmpresa = empresa;
            f->vSequencialRomaneio = romaneio;
            f->FormShow(f);
            f->btn_EnviaClick(f);
            // Read straight after the click handler returns: the memo gives the text to log, while
            // vViagemFaturada alone decides between success and error.
            const QString texto = f->memoRetorno->toPlainText();
            if (f->vViagemFaturada) {
                exibirLog(QStringLiteral("Envio da Integração Concluída!"), ui::clGreen);
                exibirLog(texto, ui::clGreen);
            } else {
                exibirLog(QStringLiteral("Erro: ") + texto, ui::clRed);
            }
        } catch (const std::exception& e) {
            // The cast to qint64 keeps the number readable: QString::number on a double uses six
            // significant digits and would show 1234567 as 1.23457e+06.
            exibirLog(QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") +
                          QString::number(qint64(romaneio)) + QStringLiteral(". Erro: ") + QString::fromUtf8(e.what()),
                      ui::clRed);
        }
    }
}

namespace {

// The Ravex candidates, with what decides whether each one is sent or cancelled.
void abreCandidatosRavex(data::Query& q)
{
    // Sending and cancelling pass in the same member query, so whichever runs first builds the
    // text and the other reuses it. Both choose their rows in code, not in the SQL.
    if (q.SQL.Count() == 0) {
        q.SQL.Add("SELECT P.UTILIZA_MONITORAMENTO_VIAGEM, NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO,");
        q.SQL.Add("       CASE WHEN NVL(R.TRANSBORDO_CARGA, 0) = 1 THEN NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO)");
        q.SQL.Add("            ELSE R.SEQUENCIAL_ROMANEIO END SEQUENCIAL_ROMANEIO,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_VEN.ROMANEIO X WHERE X.SEQUENCIAL_ROMANEIO_MESTRE = R.SEQUENCIAL_ROMANEIO");
        q.SQL.Add("           AND X.SEQUENCIAL_ROMANEIO <> R.SEQUENCIAL_ROMANEIO) POSSUI_ROMANEIO_TRANSBORDO,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
        q.SQL.Add("         WHERE PE.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND NVL(NS.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES,");
        q.SQL.Add("       (SELECT COUNT(*) FROM NORVA_MAT.NOTA_SAIDA NS JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
        q.SQL.Add("         WHERE PE.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND NS.SITUACAO = 'I') POSSUI_NOTA_APROVADAS,");
        q.SQL.Add("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI");
        q.SQL.Add("  FROM NORVA_VEN.ROMANEIO R");
        q.SQL.Add("  JOIN NORVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA");
        // A left join, so a romaneio without a carrier still gives a row; its
        // UTILIZA_SISTEMA_MONITORAMENTO then reads as 0 and candidatoRavex turns it down.
        q.SQL.Add("  LEFT JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA");
        // The clause rows of key 1 hold note ids, not romaneios. Going through IN keeps several
        // selected notes of one romaneio from repeating its row.
        q.SQL.Add(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT N.SEQUENCIAL_ROMANEIO FROM NORVA_NFE.NOTA_FISCAL N");
        q.SQL.Add("                                  WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1))");
        q.SQL.Add(" ORDER BY R.SEQUENCIAL_ROMANEIO");
    }
    // The reopening matters to both callers: the counts and statuses must be those left by the
    // send or cancellation that has just taken place.
    q.Close();
    q.Open();
}

// The test shared by sending and cancelling, made on the query's current row. Pending notes block
// both; the status is left to each caller, as they look for different ones.
bool candidatoRavex(data::Query& q)
{
    return q.FieldByName(QStringLiteral("UTILIZA_SISTEMA_MONITORAMENTO")).AsInteger() == 1 &&
           q.FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES")).AsInteger() <= 0;
}

// Decides whether the caller's loop may start. It moves the cursor of the query it is given, so
// callers must go back to First before their own pass.
bool monitoramentoRavexConfigurado(data::Query& candidatos, double empresa, ui::ProgressLog* RichProgresso)
{
    bool algum = false;
    // The flag is checked after Next has run, so the cursor ends one row past the candidate found.
    for (candidatos.First(); !candidatos.Eof() && !algum; candidatos.Next()) algum = candidatoRavex(candidatos);
    // With no candidate the answer is no without a notice, so the configuration message appears
    // only where a romaneio would use the service. The status is not looked at: a candidate
    // already sent still leads to the configuration check.
    if (!algum) return false;
    QString motivo;
    if (integrations::MonitoramentoConfigurado(empresa, motivo)) return true;
    // Not configured is no failure of the trip: a notice, and nothing is sent.
    integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Monitoramento de viagens Ravex não configurado para a empresa") +
                                                       (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo),
                                    ui::clBlue);
    return false;
}

}  // namespace

// Sends the candidates one at a time, each with its own result code and error handling, so one
// failure does not hold up the rest.
void TF_eDoc_Gerenciador::enviarMonitoramentoRavex()
{
    data::Query& q = Q_RomaneioEnvioXMLMonitoramento;
    abreCandidatosRavex(q);
    data::Query* ativo = obterDatasetAtivo();
    const double empresa = ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    if (!monitoramentoRavexConfigurado(q, empresa, RichProgresso)) return;
    for (q.First(); !q.Eof(); q.Next()) {
        // Only 'P' goes out, which includes a null status through the query's NVL. The '0' that
        // integrarMonitoramentoViagem also accepts is skipped here.
        if (!candidatoRavex(q) || q.FieldByName(QStringLiteral("STATUS_MONITORAMENTO")).AsString() != QLatin1String("P")) continue;
        const double romaneio = q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
        const QString numero = QString::number(qint64(romaneio));
        try {
            integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral(" "), ui::clBlack);
            integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + numero,
                                            ui::clBlack);
            QString envio, retorno, mensagem;
            // Starts as a failure: if the call leaves the code untouched, -1 falls under the error
            // branch. Only a code above 0 counts as sent; 0 is an error too.
            int codigo = -1;
            integrations::EnviarViagemMonitoramento(envio, retorno, codigo, mensagem, true, romaneio, empresa);
            if (codigo <= 0) {
                integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Erro: ") + mensagem, ui::clRed);
            } else {
                integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Envio do XML Concluído!"), ui::clGreen);
                integrations::ExibirLogRichEdit(RichProgresso, mensagem, ui::clGreen);
            }
        } catch (const std::exception& e) {
            integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") +
                                                               numero + QStringLiteral(". Erro: ") + QString::fromUtf8(e.what()),
                                            ui::clRed);
        }
    }
}

void TF_eDoc_Gerenciador::BtnMonitoramentoClick(QObject*)
{
    // Covers a direct call of the handler, which the button's disabled state would not stop by
    // itself.
    if (!BtnMonitoramento->isEnabled()) return;
    if (ui::MessageDlg(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    // The romaneios are those of the notes ticked now, not of the last action's.
    selecionarNFe();
    // Has to follow the selection, because the candidate query reads NORVA.CLAUSULA_IN at the
    // moment it is opened.
    enviarMonitoramentoRavex();
}

// Mirrors enviarMonitoramentoRavex on the same query, with the opposite status test and one more
// condition, on the notes still authorised.
void TF_eDoc_Gerenciador::cancelarMonitoramentoRavex()
{
    data::Query& q = Q_RomaneioEnvioXMLMonitoramento;
    abreCandidatosRavex(q);
    data::Query* ativo = obterDatasetAtivo();
    const double empresa = ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    if (!monitoramentoRavexConfigurado(q, empresa, RichProgresso)) return;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString status = q.FieldByName(QStringLiteral("STATUS_MONITORAMENTO")).AsString();
        // With status 'A' and three notes, one of them still 'I', the count is 1 and the trip
        // stands. Once that note leaves 'I' and none is pending, the count is 0 and the trip is
        // cancelled.
        if (!candidatoRavex(q) || (status != QLatin1String("A") && status != QLatin1String("M")) ||
            q.FieldByName(QStringLiteral("POSSUI_NOTA_APROVADAS")).AsInteger() > 0)
            continue;
        const double romaneio = q.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).AsFloat();
        const QString numero = QString::number(qint64(romaneio));
        try {
            integrations::ExibirLogRichEdit(RichProgresso, QString(), ui::clBlack);
            integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."), ui::clBlack);
            QString mensagem, retorno;
            int codigo = -1;
            // The trip is identified by the protocol stored on the romaneio, with the romaneio's
            // number passed as text. The protocol goes through a double, which holds whole numbers
            // exactly up to 9007199254740992.
            integrations::CancelarViagemMonitoramento(qint64(q.FieldByName(QStringLiteral("PROTOCOLO_ENVIO_MONI")).AsFloat()), numero,
                                                      QString(), mensagem, true, codigo, retorno, empresa);
            // The same rule as in sending: the initial -1 and a 0 both end as an error, with the
            // service's message in red.
            if (codigo <= 0) {
                integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Erro: ") + mensagem, ui::clRed);
            } else {
                integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Integração Viagem Cancelada! ") + mensagem, ui::clGreen);
                integrations::ExibirLogRichEdit(RichProgresso, mensagem, ui::clGreen);
            }
        } catch (const std::exception& e) {
            integrations::ExibirLogRichEdit(RichProgresso, QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") +
                                                               numero + QStringLiteral(". Erro: ") + QString::fromUtf8(e.what()),
                                            ui::clRed);
        }
    }
}

}  // namespace edoc_manager
