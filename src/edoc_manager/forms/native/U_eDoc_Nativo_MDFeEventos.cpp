// The events of an authorised MDF-e: its cancellation (110111), booked in the database in the
// same transaction as the authority's acceptance, its closing (110112) in the issuer's
// municipality, applied only once the situation query confirms it, and the inclusion of a
// driver (110114), recorded with its drivers only once the authority registered it.

#include "U_eDoc_Nativo.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <QRegularExpression>

#include <algorithm>

namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }
// The IBGE codes are numbers in the table and digits in the event.
QString inteiro(data::DataSet& q, const char* nome)
{
    data::Field& f = q.FieldByName(QString::fromLatin1(nome));
    return f.IsNull() ? QString() : QString::number(qint64(f.AsFloat()));
}

// The lines of the event queries shared by the cancellation and the closing: the manifest with
// its company's state and the server's date and time as the event's.
void consultaEvento(data::Query& q, const char* juncaoEstado, std::initializer_list<const char*> colunas)
{
    // The text is built once per query object: a query that already has SQL keeps it, and the join
    // and columns passed by later calls are ignored. Callers sharing one query object must
    // therefore pass the same arguments.
    if (!q.SQL.Text().isEmpty()) return;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.Add("SELECT M.ID_MDFE, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, ES.FUSO_HORARIO,");
    // Each entry has to end in a comma, because the fixed DATA_HORA_EVENTO column follows it in
    // the SELECT list.
    for (const char* c : colunas) q.SQL.Add(c);
    // With a session zone set as an offset this gives text such as 2024-05-10T14:30:00-03:00. Its
    // first 19 characters are the date and time alone, which validaRetornoCancelamentoMDFe relies
    // on.
    q.SQL.Add("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO");
    q.SQL.Add("  FROM NORVA_FIS.MDFE M");
    q.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA");
    q.SQL.Add(juncaoEstado);
    q.SQL.Add(" WHERE M.ID_MDFE = :id_mdfe");
}

void abre(data::Query& q, int id_mdfe)
{
    // Closing first makes the open below run the query again, so each manifest gets its present
    // situation and a fresh event time.
    q.Close();
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
    q.Open();
}

// The transaction of one event, started unless one is open.
void iniciaTransacao(data::Query& q)
{
    // When a transaction is already open the event joins it, and confirma or desfaz will then end
    // that whole transaction, not just the event's part.
    if (data::Database* db = q.database(); db && !db->InTransaction()) db->StartTransaction();
}

// Rolls back whatever is open on the query's database and does nothing when no transaction is
// open, so a catch branch can call it without knowing how far the event got.
void desfaz(data::Query& q)
{
    if (data::Database* db = q.database(); db && db->InTransaction()) db->Rollback();
}

// Makes the event's database changes permanent. It looks at the same database as iniciaTransacao,
// so the query passed must be the one the transaction was started with.
void confirma(data::Query& q)
{
    if (data::Database* db = q.database(); db && db->InTransaction()) db->Commit();
}

}  // namespace

// ---- cancellation ----


void TF_eDoc_Nativo::cancelarMDFeSelecionados()
{
    data::Query& selecao = *selecionarMDFe();
    // Reopened so that the parameters are those of vCodigoEmpresa and not of a company left from
    // an earlier use.
    Q_ParametrosVendas.Close();
    Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(vCodigoEmpresa);
    Q_ParametrosVendas.Open();
    // The dialog asks the justification only: an MDF-e carries no order whose boxes it could move.
    comDialogoCancelamento(nullptr, false, [&] { gerenciaCancelamentoMDFe(selecao); });
}

// Asks for one justification and uses it for every selected manifest. Each is cancelled in turn; a
// refusal by the authority arrives as an exception, which ends the loop, so the manifests before
// it stay cancelled and those after it are not tried.
void TF_eDoc_Nativo::gerenciaCancelamentoMDFe(data::Query& selecao)
{
    dialogoCancelamento->MemoJustificativaCancelamento->clear();
    dialogoCancelamento->validaReimpressao(tipoNotaCancelamento);
    dialogoCancelamento->ShowModal();
    // Leaving the dialog without confirming ends here, before any manifest is touched.
    if (!confirmouCancelamento) return;
    std::vector<int> ids;
    // The ids are copied out first, so the loop over the events does not depend on the position of
    // the selection's cursor.
    for (selecao.First(); !selecao.Eof(); selecao.Next()) ids.push_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger());
    for (int id : ids) cancelarMDFe(id);
    reselecionarMDFe(selecao);
}

void TF_eDoc_Nativo::cancelarMDFe(int id_mdfe)
{
    // The LEFT JOIN keeps the manifest in the result even when its company's state has no row in
    // ESTADO; only FUSO_HORARIO is then null.
    consultaEvento(Q_CancelamentoMDFe, "  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF", {"       M.EMITENTE_CNPJ CNPJ,"});
    abre(Q_CancelamentoMDFe, id_mdfe);
    // The situation is read again from the database, since the list on screen may be older. A
    // missing row or another letter gives a warning and a plain return, so the caller goes on with
    // the next manifest.
    if (Q_CancelamentoMDFe.IsEmpty() || campo(Q_CancelamentoMDFe, "SITUACAO_MDFE") != QLatin1String("A")) {
        aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    // The MDF-e stays authorised until the authority registers the event: a refusal leaves it so.
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    // Started only after the check above, so that its early return leaves no transaction open.
    iniciaTransacao(Q_CancelamentoMDFe);
    try {
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        // Read once, because the same text goes out with the event and serves as the cancellation
        // date when the reply brings none.
        const QString dataEvento = campo(Q_CancelamentoMDFe, "DATA_HORA_EVENTO");
        // The fixed 1 stands in the place where the driver inclusion passes its event sequence.
        const QString resposta = spdMDFe_.CancelarMDFe(
            campo(Q_CancelamentoMDFe, "CHAVE_ACESSO"), campo(Q_CancelamentoMDFe, "NUMERO_PROTOCOLO"),
            edoc_control::fusoHorario(campo(Q_CancelamentoMDFe, "FUSO_HORARIO")), 1, dataEvento, justificativaCancelamento);
        const TRetornoManager retorno = edoc_control::LeRetornoCancelamento(resposta);
        // Throws unless the event was registered, so the commit below is reached only with an
        // acceptance read and the row updated.
        validaRetornoCancelamentoMDFe(retorno, id_mdfe, justificativaCancelamento, dataEvento);
        confirma(Q_CancelamentoMDFe);
    } catch (const data::Abort&) {
        // Abort is passed on with its own type, while other exceptions are turned into a DataError
        // with the same text; both undo the update first.
        desfaz(Q_CancelamentoMDFe);
        throw;
    } catch (const std::exception& e) {
        desfaz(Q_CancelamentoMDFe);
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Decides from the parsed reply whether the cancellation was registered and books it. A refusal
// throws before the table is touched; an acceptance updates the row without committing, which is
// left to cancelarMDFe.
void TF_eDoc_Nativo::validaRetornoCancelamentoMDFe(const TRetornoManager& retorno, int id_mdfe, const QString& justificativa,
                                                   const QString& dataEvento)
{
    // The event's own status; a batch-level answer comes in the other field.
    const QString codigo = retorno.codigoRetorno.isEmpty() ? retorno.situacao : retorno.codigoRetorno;
    // The description has its own fallback, tested separately from the code's.
    const QString descricao = retorno.descricaoRetorno.isEmpty() ? retorno.descricaoSituacao : retorno.descricaoRetorno;
    // 135 is the authority's status for an event registered and linked to its document. Any other
    // code, an empty one included, throws with the description, or with the code when there is
    // none.
    if (codigo.trimmed() != QLatin1String("135"))
        throw data::DataError(descricao.isEmpty() ? QStringLiteral("Cancelamento recusado: ") + codigo : descricao);
    // The registration's date, or the event's when the reply has none.
    QString data = retorno.dataCancelamento;
    // The offset is cut off and the rest rearranged: 2024-05-10T14:30:00-03:00 becomes 10/05/2024
    // 14:30:00, the form the TO_DATE below expects. A date taken from the reply has to be in that
    // form already.
    if (data.trimmed().isEmpty())
        data = QDateTime::fromString(dataEvento.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                   .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    data::Query q(QStringLiteral("Data_Base"));
    // The block has no COMMIT of its own: the change has to stay in the transaction that
    // cancelarMDFe opened.
    q.SQL.Add("BEGIN");
    q.SQL.Add("UPDATE NORVA_FIS.MDFE");
    q.SQL.Add("   SET NUMERO_PROTOCOLO_CANCELAMENTO = :protocolo,");
    q.SQL.Add("       JUSTIFICATIVA_CANCELAMENTO = :justificativa,");
    q.SQL.Add("       USUARIO_CANCELAMENTO = TRIM(USER),");
    q.SQL.Add("       DATA_CANCELAMENTO = TO_DATE(:data_cancelamento, 'DD/MM/YYYY HH24:MI:SS'),");
    q.SQL.Add("       SITUACAO_MDFE = 'C'");
    q.SQL.Add(" WHERE ID_MDFE = :id_mdfe;");
    q.SQL.Add("END;");
    q.ParamByName(QStringLiteral("protocolo")).SetAsString(retorno.protocoloCancelamento);
    // Line breaks and runs of blanks each become one space, so a justification typed over several
    // lines is stored as one.
    q.ParamByName(QStringLiteral("justificativa")).SetAsString(justificativa.simplified());
    q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(data);
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
    q.ExecSQL();
    exibirLog(QString(), ui::clGreen);
    exibirLog(descricao, ui::clGreen);
}

// ---- closing ----

void TF_eDoc_Nativo::gerenciaEncerramentoMDFe(data::Query& selecao)
{
    std::vector<int> ids;
    // As in the cancellation, the ids are gathered before the first event. An exception from
    // encerrarMDFe leaves the remaining manifests untouched and the list not reselected.
    for (selecao.First(); !selecao.Eof(); selecao.Next()) ids.push_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger());
    for (int id : ids) encerrarMDFe(id);
    reselecionarMDFe(selecao);
}

// ---- driver inclusion ----

void TF_eDoc_Nativo::btnInserirCondutorClick(QObject*)
{
    data::Query& selecao = *selecionarMDFe();
    // Errors of the inclusion end here as a red line in the log, while Abort goes on to the
    // caller. The selection is made outside the try, so its own exceptions are not turned into log
    // lines.
    try {
        incluirCondutorMDFe(selecao);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

QVariant TF_eDoc_Nativo::pesquisarCondutor()
{
    // The function's code is a number of the configuration: it goes into the text only as one.
    const double funcao = U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_FUNCAO_MOTORISTA")).toDouble();
    // Text that is no number converts to 0, so a missing setting still gives valid SQL. The format
    // prints 12 as "12", with neither decimals nor an exponent.
    const QString sql = QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", NORVA.FORMATA_CPF(E.CGC_CPF) \"CPF\", E.NOME \"Nome\""
                                       "  FROM NORVA_RH.FUNCIONARIO F"
                                       "  JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"
                                       " WHERE F.CODIGO_FUNCAO = %1")
                            .arg(QString::number(funcao, 'f', 0));
    // The search form is global, created at first use and kept afterwards, which is why its grid
    // has to be given back as it was found.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    // A driver's whole name in its column, for this search only.
    ui::DBGrid* grade = framework::F_PesquisaGlobal5->DBGrid1;
    // Puts the old columns back on every way out, an exception from Open included. The copy in
    // antes is taken when devolve is initialised, before the clear below.
    struct Devolve {
        ui::DBGrid* g;
        std::vector<ui::GridColumn> antes;
        ~Devolve()
        {
            g->Columns() = antes;
            g->ColumnsChanged();
        }
    } devolve{grade, grade->Columns()};
    grade->Columns().clear();
    // The names repeat the quoted aliases of the SELECT, accents included; a change to one needs
    // the same change in the other.
    grade->AddColumn(QStringLiteral("Código"), QStringLiteral("Código"), 70);
    grade->AddColumn(QStringLiteral("CPF"), QStringLiteral("CPF"), 110);
    grade->AddColumn(QStringLiteral("Nome"), QStringLiteral("Nome"), 300);
    grade->ColumnsChanged();
    return framework::F_PesquisaGlobal5->Open(sql, 1, 3, 1, framework::pgWordSearch, QStringLiteral("Código"));
}

// Adds one chosen driver to each selected manifest. The driver is read once, then every manifest
// gets its own event and transaction, so a failure part of the way leaves the earlier inclusions
// committed.
void TF_eDoc_Nativo::incluirCondutorMDFe(data::Query& selecao)
{
    const QVariant codigo = pesquisarCondutor();
    if (codigo.isNull() || codigo.toString().trimmed().isEmpty()) return;
    if (Q_DadosCondutorMDFe.SQL.Text().isEmpty()) {
        Q_DadosCondutorMDFe.DatabaseName = QStringLiteral("Data_Base");
        Q_DadosCondutorMDFe.SQL.Add("SELECT E.ID_ENTIDADE, E.CGC_CPF CPF_CNPJ, E.NOME");
        Q_DadosCondutorMDFe.SQL.Add("  FROM NORVA_RH.FUNCIONARIO F");
        Q_DadosCondutorMDFe.SQL.Add("  JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE");
        Q_DadosCondutorMDFe.SQL.Add(" WHERE F.CODIGO_FUNCIONARIO = :codigo_funcionario");
    }
    Q_DadosCondutorMDFe.Close();
    Q_DadosCondutorMDFe.ParamByName(QStringLiteral("codigo_funcionario")).SetAsFloat(codigo.toDouble());
    Q_DadosCondutorMDFe.Open();
    exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), ui::clBlack);
    // An employee without a matching ENTIDADE row also ends here, because the join is an inner
    // one.
    if (Q_DadosCondutorMDFe.IsEmpty()) {
        exibirLog(QStringLiteral("Condutor ") + codigo.toString() + QStringLiteral(" não localizado..."), ui::clRed);
        return;
    }
    const double entidade = Q_DadosCondutorMDFe.FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat();
    const QString nome = campo(Q_DadosCondutorMDFe, "NOME").trimmed();
    const QString cpf = campo(Q_DadosCondutorMDFe, "CPF_CNPJ").trimmed();
    std::vector<std::pair<int, QString>> mdfes;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        mdfes.emplace_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(), campo(selecao, "SITUACAO_MDFE"));
    for (const auto& [id, situacao] : mdfes) {
        // The check runs inside the loop: with situations A, C, A the first manifest is already
        // included when the second stops the run, and the third is never reached.
        if (situacao != QLatin1String("A")) {
            aviso(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação "
                                 "\"Autorizada\"!"));
            RichProgresso->Clear();
            return;
        }
        consultaEvento(Q_EncerramentoMDFe, "  JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF",
                       {"       M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO,",
                        "       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,"});
        abre(Q_EncerramentoMDFe, id);
        // Trimmed because it is compared with the 44 digits captured below; a trailing blank would
        // make each comparison fail and leave the sequence at 1.
        const QString chave = campo(Q_EncerramentoMDFe, "CHAVE_ACESSO").trimmed();
        iniciaTransacao(Q_EncerramentoMDFe);
        try {
            exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), ui::clBlack);
            exibirLog(QStringLiteral("Carregando dados Condutor..."), ui::clBlack);
            exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
            // Each inclusion is its own event: the next sequence after those the authority holds.
            int sequencia = 1;
            // The event's Id is made of "ID", the event type, the 44-digit key and a two-digit
            // sequence. The pattern is static, so it is compiled only once.
            static const QRegularExpression registrada(QStringLiteral("Id=\"ID110114([0-9]{44})([0-9]{2})\""));
            auto it = registrada.globalMatch(spdMDFe_.ConsultarMDFe(chave));
            while (it.hasNext()) {
                const auto m = it.next();
                // The highest sequence counts, whatever the order of the reply: with 01 and 03
                // registered, sequencia goes from 1 to 2 and then to 4. Without a match the first
                // event keeps 1.
                if (m.captured(1) == chave) sequencia = std::max(sequencia, m.captured(2).toInt() + 1);
            }
            const QString resposta = spdMDFe_.IncluirCondutorMDFe(
                chave, campo(Q_EncerramentoMDFe, "NUMERO_PROTOCOLO"),
                edoc_control::fusoHorario(campo(Q_EncerramentoMDFe, "FUSO_HORARIO")), sequencia,
                campo(Q_EncerramentoMDFe, "DATA_HORA_EVENTO"), nome, cpf);
            validaException(resposta);
            // A driver the authority did not register is not the manifest's.
            const TRetornoManager evento = edoc_control::LeRetornoCancelamento(resposta);
            const QString codigoEvento = evento.codigoRetorno.isEmpty() ? evento.situacao : evento.codigoRetorno;
            const QString descricao = evento.descricaoRetorno.isEmpty() ? evento.descricaoSituacao : evento.descricaoRetorno;
            // The exception goes to the catch below, which rolls back and ends the loop, so
            // gravarCondutorMDFe is never called for a refused driver.
            if (codigoEvento.trimmed() != QLatin1String("135"))
                throw data::DataError(QStringLiteral("Inclusão do condutor recusada: ") + codigoEvento.trimmed() +
                                      QStringLiteral("  ") + descricao);
            // The insert uses a query of its own but the same Data_Base, so the commit on
            // Q_EncerramentoMDFe is what makes it permanent.
            gravarCondutorMDFe(id, entidade, nome, cpf);
            confirma(Q_EncerramentoMDFe);
            exibirLog(descricao, ui::clGreen);
        } catch (const data::Abort&) {
            desfaz(Q_EncerramentoMDFe);
            throw;
        } catch (const std::exception& e) {
            desfaz(Q_EncerramentoMDFe);
            throw data::DataError(QString::fromUtf8(e.what()));
        }
    }
}

// Writes the driver's row without committing; the caller has to hold the transaction open and end
// it.
void TF_eDoc_Nativo::gravarCondutorMDFe(int id_mdfe, double id_entidade, const QString& nome, const QString& cpf)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("INSERT INTO NORVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)");
    q.SQL.Add("VALUES (:id, :id_mdfe, :id_entidade, :nome, :cpf)");
    // Oracle does not give sequence values back on a rollback, so gaps in these ids are normal.
    q.ParamByName(QStringLiteral("id")).SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIS.SQ_MDFE_MOTORISTA")));
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
    q.ParamByName(QStringLiteral("id_entidade")).SetAsFloat(id_entidade);
    // Only the first 60 characters are stored, while the event carried the whole name.
    q.ParamByName(QStringLiteral("nome")).SetAsString(nome.left(60));
    q.ParamByName(QStringLiteral("cpf")).SetAsString(cpf);
    q.ExecSQL();
}

}  // namespace edoc_manager
