// The checks both managers make of the ticked documents before an action: the situations
// each action accepts, the notes with a return occurrence, the SCAN mode, the closed
// slaughter tally and the ICMS collection guides. A refusal is a warning box and the action
// is abandoned without an error box.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Checks a selection before an action and reports the outcome after it. The verificaSelecao
// methods walk the dataset they are given, gather what they cannot accept and then call recusa,
// which never returns, so a normal return means the action may go on. Tests after a loop run in
// order, and the user sees only the first that fails. Some loops start with First() and others at
// the current row, where the caller must have placed the cursor; a completed loop leaves it at the
// end. After an action, reselecionarDocumentos ticks the processed rows again and
// exibirResultadoDFe logs the result.
const char* const MsgSelecioneNota = "Atenção! Selecione uma nota para prosseguir! ";

// A refused selection: the warning, then the action is abandoned without an error box.
[[noreturn]] void recusa(const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
    throw data::Abort();
}

// Trimmed so that a blank-padded column still equals the one-letter codes compared below.
QString situacaoDe(data::DataSet& q) { return q.FieldByName(QStringLiteral("SITUACAO")).AsString().trimmed(); }
QString numero(data::DataSet& q) { return q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString(); }
int formaEmissao(data::DataSet& q) { return q.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger(); }

}  // namespace

// Tells whether the note's order has at least one return occurrence item. Notes and occurrences
// are joined by the order's sequence, not by the note's id.
bool TF_eDoc_Gerenciador::VerificaBO(double id_nota_fiscal)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" SELECT 1");
    q.SQL.Add("    FROM norva_mat.nota_saida n");
    q.SQL.Add("        ,norva_ven.boletim_ocorrencia_dev_item b");
    q.SQL.Add("   WHERE n.sequencial_pedido = b.sequencial_pedido");
    q.SQL.Add("     AND n.id_nota_fiscal = :ID_NFe");
    q.ParamByName(QStringLiteral("ID_NFe")).SetAsFloat(id_nota_fiscal);
    q.Open();
    // Only the existence of a row matters; the selected 1 is never read.
    return !q.IsEmpty();
}

namespace {

// The numbers of the rows, from the current one, that are neither authorised nor cancelled.
QStringList foraDeAutorizadasOuCanceladas(data::DataSet& query, int& linhas)
{
    // linhas counts accepted rows too, so the caller can tell an empty selection from one without
    // refusals. Rows in A, R and C give linhas 3 and one refused number.
    linhas = 0;
    QStringList recusadas;
    for (; !query.Eof(); query.Next()) {
        ++linhas;
        const QString s = situacaoDe(query);
        if (s != QLatin1String("A") && s != QLatin1String("C")) recusadas << numero(query);
    }
    return recusadas;
}

}  // namespace

void TF_eDoc_Gerenciador::verificaSelecaoExportaXml(data::DataSet& query)
{
    int linhas = 0;
    const QStringList recusadas = foraDeAutorizadasOuCanceladas(query, linhas);
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("A(s) nota(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                              "fiscais Autorizadas ou Canceladas! "));
    // An empty selection yields no refused numbers either, so it passes the test above and is
    // caught here.
    if (linhas == 0) recusa(QString::fromUtf8(MsgSelecioneNota));
}

void TF_eDoc_Gerenciador::verificaSelecaoReenviarEmail(data::DataSet& query, bool pEnviandoAposAutorizacao)
{
    // Mail sent right after authorisation skips every check, the one for an empty selection
    // included, and leaves the cursor where it was.
    if (pEnviandoAposAutorizacao) return;
    int linhas = 0;
    const QStringList recusadas = foraDeAutorizadasOuCanceladas(query, linhas);
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Para a(s) nota(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                              "notas fiscais Autorizadas ou Canceladas! "));
    if (linhas == 0) recusa(QString::fromUtf8(MsgSelecioneNota));
}

void TF_eDoc_Gerenciador::verificaSelecaoCancelamento(data::DataSet& query)
{
    // A member, not a local, so it is reset on each run. It ends as 1 when at least one row that
    // was not skipped has TIPO_DOCUMENTO 1.
    tipoNotaCancelamento = QStringLiteral("0");
    int linhas = 0, scan = 0;
    QStringList recusadas;
    for (; !query.Eof(); query.Next()) {
        // Runs one query per selected row, on a dataset of its own, so the cursor of the selection
        // is not disturbed.
        if (VerificaBO(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat())) {
            // The number is padded with zeros to eight digits: 1234 is shown as 00001234.
            ui::MessageDlg(QStringLiteral("Nota fiscal [") +
                               QStringLiteral("%1").arg(query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsInteger(), 8,
                                                        10, QLatin1Char('0')) +
                               QStringLiteral("] \ncontem Ocorrencia de Devolução não podendo ser cancelada!"),
                           ui::MsgDlgType::Information, ui::mbOK);
            // A note with a return occurrence is reported but left out of the counts, the refused
            // list and the note type, while the loop still advances. If every selected note is
            // skipped, linhas stays 0 and the action ends with the request to select a note.
            continue;
        }
        if (situacaoDe(query) != QLatin1String("A")) recusadas << numero(query);
        if (query.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsString().trimmed() == QLatin1String("1"))
            tipoNotaCancelamento = QStringLiteral("1");
        if (formaEmissao(query) == 3) ++scan;
        ++linhas;
    }
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Não é permitido o cancelamento da(s) nota(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
    if (linhas == 0) recusa(QString::fromUtf8(MsgSelecioneNota));
    // One note issued in form 3 (SCAN) is enough to demand that the mode selected on screen is 3
    // as well.
    if (scan > 0 && formaEmissaoSelecionada() != 3)
        recusa(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
                              "transmitida em Contigência SCAN "));
    // This flag and the next are members that are only read here, so they must already be up to
    // date for the current selection when the method is called.
    if (V_ValidaSigSifApuracaoFechamentoAbate)
        recusa(QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate "
                              "SIGSIF. Caso seja necessário reabra a apuração.!"));
    if (V_ExistGuiaRecolhimento)
        recusa(QStringLiteral("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) "
                              "Guia(s) de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento "
                              "ICMS Antes de prosseguir com o cancelamento."));
}

void TF_eDoc_Gerenciador::verificaSelecaoObservacoes(data::DataSet& query)
{
    int linhas = 0, foraDeDigitacao = 0, canceladas = 0;
    // Starts from the first row wherever the cursor stands, unlike the checks that go on from the
    // current row.
    for (query.First(); !query.Eof(); query.Next()) {
        ++linhas;
        const QString s = situacaoDe(query);
        if (s != QLatin1String("D")) ++foraDeDigitacao;
        if (s == QLatin1String("C")) ++canceladas;
    }
    if (linhas == 0) recusa(QStringLiteral("Selecione uma nota para prosseguir!"));
    if (foraDeDigitacao > 0 && canceladas == 0)
        recusa(QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
}

void TF_eDoc_Gerenciador::verificaSelecaoAutorizada(data::DataSet& query)
{
    int linhas = 0;
    QStringList recusadas;
    for (; !query.Eof(); query.Next()) {
        ++linhas;
        const QString s = situacaoDe(query);
        // Open notes are accepted only when their emission form is not 1. P with form 4 passes, P
        // with form 1 is refused, and R is refused whatever its form.
        const bool emAberto = s == QLatin1String("D") || s == QLatin1String("P");
        // Authorised notes, and notes still open that were issued in a contingency form.
        if ((s != QLatin1String("A") && !emAberto) || (emAberto && formaEmissao(query) == 1)) recusadas << numero(query);
    }
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) ") +
               recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                              "Emitidas em Contingência! "));
    if (linhas == 0) recusa(QString::fromUtf8(MsgSelecioneNota));
}

void TF_eDoc_Gerenciador::verificaSelecaoFaturamento(data::DataSet& query)
{
    int linhas = 0;
    // A flag is enough, because the refusal messages here name no document numbers.
    bool recusada = false;
    for (query.First(); !query.Eof(); query.Next()) {
        ++linhas;
        // Each test counts as false when its column or value cannot be read.
        bool faturado = false, terceiro = false, reentrega = false;
        // The row comes from whichever tab is active, so the three columns are looked up with
        // FindField and a missing one is skipped instead of raising an error.
        if (data::Field* id = query.FindField(QStringLiteral("ID_NOTA_FISCAL"))) {
            try {
                // Looks up, for each row, the invoiced order linked to the note. An empty or
                // non-numeric text converts to 0 and so counts as not invoiced.
                faturado = U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.NOTA_SAIDA"),
                                               QStringLiteral("SEQUENCIAL_PEDIDO_FATURADO"),
                                               QStringLiteral("ID_NOTA_FISCAL"), {}, id->AsString())
                               .toDouble() > 0;
            } catch (const data::DataError&) {
            }
        }
        if (data::Field* f = query.FindField(QStringLiteral("CTE_IMPORTADO_TERCEIRO"))) terceiro = f->AsInteger() == 1;
        if (data::Field* f = query.FindField(QStringLiteral("REENTREGA"))) reentrega = f->AsString() == QLatin1String("Sim");
        // Any one of the three marks exempts the row from having to be in D. A row in A with
        // REENTREGA "Sim" passes; the same row without a mark refuses the whole selection.
        if (!faturado && !terceiro && !reentrega && situacaoDe(query) != QLatin1String("D")) recusada = true;
    }
    // The tab only chooses the wording; the rule above is the same for every document type.
    const TipoAba aba = tipoAba();
    if (linhas == 0)
        recusa(aba == TipoAba::MDFe  ? QStringLiteral("Selecione um MDFe para processeguir!")
               : aba == TipoAba::CTe ? QStringLiteral("Selecione um CTe para prosseguir!")
                                     : QStringLiteral("Selecione uma nota para prosseguir!"));
    if (recusada)
        recusa(aba == TipoAba::MDFe  ? QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")
               : aba == TipoAba::CTe ? QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")
                                     : QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em "
                                                      "digitaçao!"));
}

void TF_eDoc_Gerenciador::reselecionarDocumentos(data::DataSet& processados, const QString& campoId, bool desfazTransacao)
{
    try {
        // The ids are copied out first, so nothing after this loop depends on processados while
        // the active dataset is closed and reopened.
        std::vector<double> ids;
        for (processados.First(); !processados.Eof(); processados.Next())
            ids.push_back(processados.FieldByName(campoId).AsFloat());
        data::Query* ativo = obterDatasetAtivo();
        if (!ativo) return;
        // The rollback has to come before the reopening, so that the list is read again without
        // the abandoned changes. It is done only when the caller asks and a transaction is open.
        if (data::Database* db = ativo->database(); desfazTransacao && db && db->InTransaction()) db->Rollback();
        ativo->Close();
        ativo->Open();
        for (double id : ids) {
            // A document that the reopened query no longer returns is passed over, and the
            // remaining ones are still ticked.
            if (!ativo->Locate(campoId, {data::Value(id)})) continue;
            ativo->Edit();
            ativo->FieldByName(QStringLiteral("SEL")).SetAsInteger(1);
            ativo->Post();
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Restoring the ticks comes after the real work, so a failure is only logged and does not
        // reach the caller as an error.
        exibirLog(QString::fromUtf8(e.what()), ui::clBlack);
    }
}

void TF_eDoc_Gerenciador::exibirResultadoDFe(const QString& especie, const U_NORVA::TRetornoManager& retorno,
                                        const QString& modoResumido)
{
    const QString& s = retorno.situacao;
    const QString inicio = especie + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    // These results are logged in green with their description alone, without the return code. P
    // qualifies only if the form's description equals modoResumido exactly; otherwise it falls to
    // the red lines below.
    if (s == QLatin1String("C") || (s == QLatin1String("P") && retorno.descricaoFormaEmissao == modoResumido)) {
        exibirLog(inicio + retorno.descricaoRetorno, ui::clGreen);
        return;
    }
    // Number 12 of species CTe with code 100 gives "CTe: 12 : Resultado: 100", two spaces and then
    // the description.
    const QString linha = inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    // P, D and G are red, A and E green, and a situation not listed is logged in black instead of
    // being dropped.
    if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G")) exibirLog(linha, ui::clRed);
    else if (s == QLatin1String("A") || s == QLatin1String("E")) exibirLog(linha, ui::clGreen);
    else exibirLog(linha, ui::clBlack);
}

}  // namespace edoc_manager
