// The manager's MDF-e list: the manifests of a romaneio or trip, and the MDF-e tab's ticks.

#include "U_eDoc_Gerenciador.h"
#include "platform/data/Database.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/fiscal/ChaveAcesso.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace edoc_manager {

namespace {

// The group of NORVA.CLAUSULA_IN that holds the ticked manifests. The SQL of Q_MDFeSelecionado and
// of verificaSelecaoMDFe carries the same 1 as a literal, so a change here must reach both texts.
constexpr int kChaveSelecionadas = 1;

// The columns of every MDF-e list; the tick column comes first and is the caller's.
const char* const kColunasMDFe =
    "M.ID_MDFE, M.CODIGO_EMPRESA, M.MODELO_CODIGO_DOCUMENTO, M.ESPECIE, M.SERIE, M.NUMERO_MDFE, "
    "M.SITUACAO_MDFE, M.FORMA_EMISSAO, M.EMITENTE_ID_ENTIDADE, M.EMITENTE_RAZAO_SOCIAL, M.DATA_EMISSAO, "
    "M.TOTAL_VALOR_MERCADORIA_TRANSP, M.USUARIO_CRIACAO, M.SEQUENCIAL_ROMANEIO, M.ID_CTE_VIAGEM, M.CHAVE_ACESSO, "
    "SUBSTR(NORVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO, "
    "SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO, "
    "CASE WHEN M.EMITENTE_ID_ENTIDADE IS NULL THEN 'Empresa' ELSE 'Transportador' END DESCRICAO_TIPO_EMITENTE, "
    "NVL(M.QUANTIDADE_CTE, 0) + NVL(M.QUANTIDADE_NFE, 0) + NVL(M.QUANTIDADE_MDFE, 0) + NVL(M.QUANTIDADE_OUTROS, 0) "
    "TOTAL_QUANTIDADE_DOC ";

// The romaneio the manifests hang on: its master, or the romaneio itself.
const char* const kRomaneioMestre =
    "NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM NORVA_VEN.ROMANEIO R "
    "WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio), :sequencial_romaneio)";

}  // namespace

// Builds the texts of the list queries without opening them. SQL.Add appends, so a second call on
// the same object would double each statement.
void TF_eDoc_Gerenciador::criarConsultasMDFe()
{
    Q_MDFe.DatabaseName = QStringLiteral("Data_Base");
    // The manager's own list starts with its rows ticked (SEL 1), while the romaneio and trip list
    // below starts with them unticked (SEL 0). The ids come from group 16 of CLAUSULA_IN, which
    // has to be filled before the query is opened; an empty group gives an empty list.
    Q_MDFe.SQL.Add(QStringLiteral("SELECT 1 SEL, ") + QString::fromUtf8(kColunasMDFe));
    Q_MDFe.SQL.Add("  FROM NORVA_FIS.MDFE M");
    Q_MDFe.SQL.Add(" WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 16)");
    Q_MDFe.SQL.Add(" ORDER BY M.NUMERO_MDFE");
    // SEL is a constant of the SELECT and no column of the table, so a changed tick can live only
    // in the client's copy of the rows.
    Q_MDFe.CachedUpdates = true;

    // Serves as a text to copy: habilitaEdocViagem puts this SQL into Q_MDFe, and the list on the
    // screen stays one and the same query object.
    Q_MDFeRomaneioViagem.DatabaseName = QStringLiteral("Data_Base");
    Q_MDFeRomaneioViagem.SQL.Add(QStringLiteral("SELECT 0 SEL, ") + QString::fromUtf8(kColunasMDFe));
    Q_MDFeRomaneioViagem.SQL.Add("  FROM NORVA_FIS.MDFE M");
    // A romaneio 120 whose master is 100 finds the manifests of 100; without a master, or without
    // a row in ROMANEIO, the NVL falls back to 120. The parentheses matter: without them the
    // closing filter added next would bind to the trip side of the OR alone.
    Q_MDFeRomaneioViagem.SQL.Add(QStringLiteral(" WHERE (M.SEQUENCIAL_ROMANEIO = ") + QString::fromUtf8(kRomaneioMestre) +
                                 QStringLiteral(" OR M.ID_CTE_VIAGEM = :id_cte_viagem)"));
    // Q_VerificaFatVia_MDFe has no such filter, so it can find a manifest where this list stays
    // empty. habilitaEdocViagem therefore looks at the rows again before it shows the tab.
    Q_MDFeRomaneioViagem.SQL.Add("   AND M.SITUACAO_FECHAMENTO = 'F'");
    Q_MDFeRomaneioViagem.SQL.Add(" ORDER BY M.NUMERO_MDFE");

    Q_VerificaFatVia_MDFe.DatabaseName = QStringLiteral("Data_Base");
    Q_VerificaFatVia_MDFe.SQL.Add("SELECT M.ID_MDFE FROM NORVA_FIS.MDFE M");
    Q_VerificaFatVia_MDFe.SQL.Add(QStringLiteral(" WHERE M.SEQUENCIAL_ROMANEIO = ") + QString::fromUtf8(kRomaneioMestre));
    // UNION also drops duplicates: a manifest tied to both the romaneio and the trip comes back
    // once.
    Q_VerificaFatVia_MDFe.SQL.Add("UNION");
    Q_VerificaFatVia_MDFe.SQL.Add("SELECT M.ID_MDFE FROM NORVA_FIS.MDFE M WHERE M.ID_CTE_VIAGEM = :id_cte_viagem");

    Q_MDFeSelecionado.DatabaseName = QStringLiteral("Data_Base");
    Q_MDFeSelecionado.SQL.Add(QStringLiteral("SELECT 1 SEL, ") + QString::fromUtf8(kColunasMDFe) + QStringLiteral(","));
    Q_MDFeSelecionado.SQL.Add("       M.NUMERO_PROTOCOLO, M.ARQUIVO_MDFE,");
    // Joins date and time with a T and gives no time zone. Oracle reads NULL as empty text in a
    // concatenation, so a manifest without an authorisation date yields just "T", not NULL.
    Q_MDFeSelecionado.SQL.Add("       TO_CHAR(M.DATA_AUTORIZACAO, 'yyyy-mm-dd') || 'T' || TO_CHAR(M.DATA_AUTORIZACAO, 'HH24:MI:SS')");
    Q_MDFeSelecionado.SQL.Add("       DATA_HORA_EVENTO");
    Q_MDFeSelecionado.SQL.Add("  FROM NORVA_FIS.MDFE M");
    Q_MDFeSelecionado.SQL.Add(" WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    Q_MDFeSelecionado.SQL.Add(" ORDER BY M.NUMERO_MDFE");
    Q_MDFeSelecionado.CachedUpdates = true;
}

// Turns the ticks of Q_MDFe into an opened query over the chosen manifests. The group is cleared
// first, or ids of an earlier selection would come along. The pointer returned is to a member: the
// caller must not free it, and the next call reopens the same query under whoever still holds it.
data::Query* TF_eDoc_Gerenciador::selecionarMDFe()
{
    U_NORVA::LimpaClausulaIn(kChaveSelecionadas);
    marcados(Q_MDFe, "ID_MDFE");
    Q_MDFeSelecionado.Close();
    Q_MDFeSelecionado.Open();
    return &Q_MDFeSelecionado;
}

// A valor of 1 ticks the whole list and any other value unticks it. A list that is not open is
// left alone.
void TF_eDoc_Gerenciador::marcarTodosMDFe(int valor)
{
    if (!Q_MDFe.Active()) return;
    Q_MDFe.Close();
    Q_MDFe.Open();
    // The ticks are set after the reopening because the fresh rows bring back the constant of the
    // SELECT: 1 in the manager's own list, 0 in the trip list. Unticking thus needs this pass as
    // much as ticking does.
    marcaLinhas(Q_MDFe, valor == 1 ? Selecao::Todos : Selecao::Nenhum, -1);
}

// Unlike marcarTodosMDFe this does not reopen the list: a reload would replace the very ticks that
// are to be inverted.
void TF_eDoc_Gerenciador::inverterSelecaoMDFe()
{
    if (Q_MDFe.Active()) marcaLinhas(Q_MDFe, Selecao::Inverte, -1);
}

// Asks first whether the romaneio or the trip has a manifest at all. When there is none, Q_MDFe
// keeps its SQL and its rows.
void TF_eDoc_Gerenciador::verificarMDFeViagem(double sequencial_romaneio, double id_cte_viagem)
{
    Q_VerificaFatVia_MDFe.Close();
    Q_VerificaFatVia_MDFe.ParamByName(QStringLiteral("sequencial_romaneio")).SetAsFloat(sequencial_romaneio);
    Q_VerificaFatVia_MDFe.ParamByName(QStringLiteral("id_cte_viagem")).SetAsFloat(id_cte_viagem);
    Q_VerificaFatVia_MDFe.Open();
    if (!Q_VerificaFatVia_MDFe.IsEmpty()) habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

// Tells whether a document sits on a manifest whose situation is neither D nor C. The caller gives
// one id and 0 for the other: with id_cte 0 and note 50 the first branch of the WHERE searches
// note 50. With two ids other than 0 neither branch holds, and the answer is false.
bool TF_eDoc_Gerenciador::documentoEmMDFe(double id_cte, double id_nota_fiscal)
{
    // The text is put together on the first call and kept. Later calls change the two parameters
    // and reopen.
    if (Q_MDFeDocumentos.SQL.Text().isEmpty()) {
        Q_MDFeDocumentos.DatabaseName = QStringLiteral("Data_Base");
        // The open manifests first: the current row is the one that matters.
        Q_MDFeDocumentos.SQL.Add("SELECT DISTINCT M.ID_MDFE, M.SITUACAO_MDFE,");
        Q_MDFeDocumentos.SQL.Add("       SUBSTR(NORVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO,");
        Q_MDFeDocumentos.SQL.Add("       CASE WHEN M.SITUACAO_MDFE IN ('D', 'C') THEN 1 ELSE 0 END FECHADO");
        Q_MDFeDocumentos.SQL.Add("  FROM NORVA_FIS.MDFE_DOCUMENTO D");
        Q_MDFeDocumentos.SQL.Add("  JOIN NORVA_FIS.MDFE M ON M.ID_MDFE = D.ID_MDFE");
        Q_MDFeDocumentos.SQL.Add(" WHERE ((:ID_CTE = 0 AND D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)");
        Q_MDFeDocumentos.SQL.Add("    OR (:ID_NOTA_FISCAL = 0 AND D.ID_CTE = :ID_CTE))");
        Q_MDFeDocumentos.SQL.Add(" ORDER BY FECHADO, M.ID_MDFE");
    }
    Q_MDFeDocumentos.Close();
    Q_MDFeDocumentos.ParamByName(QStringLiteral("ID_CTE")).SetAsFloat(id_cte);
    Q_MDFeDocumentos.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
    Q_MDFeDocumentos.Open();
    // FECHADO is 1 for D and C and sorts them last, so the first row decides for all. With one
    // manifest in C and another in A, A comes first and the answer is true; when the first row is
    // D or C, no other situation follows it.
    if (Q_MDFeDocumentos.IsEmpty()) return false;
    const QString s = Q_MDFeDocumentos.FieldByName(QStringLiteral("SITUACAO_MDFE")).AsString();
    return s != QLatin1String("D") && s != QLatin1String("C");
}

// Replaces the SQL of Q_MDFe for good, not for one opening: a later reopening, as in
// marcarTodosMDFe, runs the romaneio and trip list again. The parameters belong to the new text
// and are therefore set after it. An empty result leaves the tab's visibility as it was.
void TF_eDoc_Gerenciador::habilitaEdocViagem(double sequencial_romaneio, double id_cte_viagem)
{
    Q_MDFe.Close();
    Q_MDFe.SQL.SetText(Q_MDFeRomaneioViagem.SQL.Text());
    Q_MDFe.ParamByName(QStringLiteral("sequencial_romaneio")).SetAsFloat(sequencial_romaneio);
    Q_MDFe.ParamByName(QStringLiteral("id_cte_viagem")).SetAsFloat(id_cte_viagem);
    Q_MDFe.Open();
    if (!Q_MDFe.IsEmpty()) TabSheetMDFe->SetTabVisible(true);
}

// Sets the screen up for manifests alone and opens the list. The tabs and buttons are switched
// before the rows are known, so a false answer leaves the form in its MDF-e layout with an empty
// list.
bool TF_eDoc_Gerenciador::abrirEntradaMDFe()
{
    for (ui::TabSheet* t : {TabSheetNFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetViagem,
                            TabSheetDFe})
        t->SetTabVisible(false);
    TabSheetMDFe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetMDFe);
    for (QWidget* w : std::initializer_list<QWidget*>{btnEncerra, btnPreview, btnExporta}) w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{btnInserirCondutor, btnComprovante, btnInutiliza, btnDocumentos,
                                                      btnTermoCompromisso, BtnCertificados, btnExportaRomaneioExcel})
        if (w) w->hide();
    LblDanfeDacte->setText(QStringLiteral("DAMDFE"));

    Q_MDFe.Close();
    Q_MDFe.Open();
    if (Q_MDFe.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // The company's parameters and contingency reasons come from the first row, so the whole list
    // works under the company of its lowest manifest number. The parameters are opened before the
    // reasons because the reasons are read from Q_Parametros.
    Q_MDFe.First();
    const double empresa = Q_MDFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    abrirParametrosEmpresa(empresa);
    carregarMotivosContingencia(Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
    return true;
}

// Checks the selection before a send ("E") or a resolve (any other value). It relies on
// selecionarMDFe having run just before, since it reads both the opened Q_MDFeSelecionado and the
// ids in group 1.
bool TF_eDoc_Gerenciador::verificaSelecaoMDFe(const QString& operacao, const TFormaEmissao& modo)
{
    const bool envio = operacao == QLatin1String("E");
    if (!Q_MDFeSelecionado.Active() || Q_MDFeSelecionado.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // Searches for the offenders, not for the good ones: one manifest in another situation refuses
    // the whole batch. Sending D, D and P finds the P and stops. The NVL makes a NULL situation
    // count as different, because in SQL NULL <> 'D' is not true.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT M.ID_MDFE FROM NORVA_FIS.MDFE M");
    q.SQL.Add(" WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND NVL(M.SITUACAO_MDFE, ' ') <> :situacao");
    q.ParamByName(QStringLiteral("situacao")).SetAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.Open();
    if (!q.IsEmpty()) {
        ui::MessageDlg(envio ? QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                                     "tenha MDFe em Processamento.")
                    : QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
                                     "caso tenha MDFe em Digitação."), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // The reason demanded here is the text that gravarFormaEmissaoMDFe later stores as the
    // justification, trimmed in the same way.
    if (envio && modo.codigo == 2 && obterMotivoContingencia().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    return true;
}

// Stores the emission form with all that depends on it: the key, its check digit, and the date and
// reason of the contingency. The block commits by itself, so other work pending in the same
// session is committed with it.
void TF_eDoc_Gerenciador::gravarFormaEmissaoMDFe(int id_mdfe, const TFormaEmissao& forma)
{
    const bool contingencia = forma.codigo == 2;
    try {
        // The key carries the emission form (its 35th digit) and its check digit follows it: a
        // manifest sent in contingency has a key of its own, and a normal one again after it.
        data::Query atual(QStringLiteral("Data_Base"));
        atual.SQL.Add("SELECT CHAVE_ACESSO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :id_mdfe");
        atual.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
        atual.Open();
        const QString atualChave = atual.IsEmpty() ? QString() : atual.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
        // A key that is not 44 digits is left for the builder to refuse.
        QString chave;
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
        // When the stored key does not match, chave stays empty, is bound as NULL below, and the
        // NVL and the CASE keep the old key and the old digit. Otherwise the key is taken apart,
        // gets the new form and is put together again, and its 44th digit fills
        // chave_acesso_digito.
        if (digitos.match(atualChave).hasMatch()) {
            platform::fiscal::TPartesChave partes = platform::fiscal::PartesDaChave(atualChave);
            partes.tpEmis = QString::number(forma.codigo);
            chave = platform::fiscal::MontarChaveAcesso(partes);
        }
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" begin");
        q.SQL.Add(" update norva_fis.mdfe ");
        q.SQL.Add("    set forma_emissao = :forma_emissao ");
        q.SQL.Add("       ,chave_acesso = NVL(:chave, chave_acesso) ");
        q.SQL.Add("       ,chave_acesso_digito = CASE WHEN :chave IS NULL THEN chave_acesso_digito ");
        q.SQL.Add("                                   ELSE TO_NUMBER(SUBSTR(:chave, 44, 1)) END ");
        q.SQL.Add(contingencia ? "       ,contingencia_data = SYSDATE " : "       ,contingencia_data = NULL ");
        q.SQL.Add("       ,contingencia_justificativa = :justificativa ");
        q.SQL.Add("  where id_mdfe = :id_mdfe; ");
        q.SQL.Add(" commit;");
        q.SQL.Add(" end;");
        q.ParamByName(QStringLiteral("forma_emissao")).SetAsInteger(forma.codigo);
        data::Param& c = q.ParamByName(QStringLiteral("chave"));
        if (chave.isEmpty()) c.Clear();
        else c.SetAsString(chave);
        data::Param& j = q.ParamByName(QStringLiteral("justificativa"));
        if (contingencia) j.SetAsString(obterMotivoContingencia().trimmed());
        else j.Clear();
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
        q.ExecSQL();
    } catch (const data::Abort&) {
        // Caught apart from the other errors, so that an Abort reaches the caller as it is and not
        // wrapped in the message below.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! ") + QString::fromUtf8(e.what()));
    }
}

// A selection that is closed or empty passes. The check moves the selection to its first row, so a
// caller that walks it afterwards has to start from First again.
bool TF_eDoc_Gerenciador::notasRomaneioProntasMDFe(data::Query& selecao)
{
    // A note of the first MDF-e's romaneio that is not ready stops everything before anything is written.
    if (selecao.Active() && !selecao.IsEmpty()) {
        selecao.First();
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT F.ID_NOTA_FISCAL FROM NORVA_FIS.MDFE M");
        q.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL F ON F.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO");
        q.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA N ON N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL");
        q.SQL.Add(" WHERE M.ID_MDFE = :id_mdfe");
        // Notes in A, T or C pass, and a note in D passes if its emission form is 2. A NULL form
        // counts as 1, so a note in D without a form stops the send. A manifest without a romaneio
        // joins no note and passes.
        q.SQL.Add("   AND F.SITUACAO NOT IN ('A', 'T', 'C')");
        q.SQL.Add("   AND NOT (F.SITUACAO = 'D' AND NVL(F.FORMA_EMISSAO, 1) = 2)");
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsFloat(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsFloat());
        q.Open();
        if (!q.IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") +
                  selecao.FieldByName(QStringLiteral("NUMERO_MDFE")).AsString() + QStringLiteral("\r") +
                  QStringLiteral("Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return false;
        }
    }
    return true;
}

// ---- closing ----

void TF_eDoc_Gerenciador::encerrarFacade()
{
    // Closing acts on the MDF-e tab alone; on another tab the call returns without a message.
    if (tipoAba() != TipoAba::MDFe) return;
    if (ui::MessageDlg(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), ui::MsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    RichProgresso->Clear();
    habilitarBotoes(false, false);
    // The destructor gives the buttons back on every way out, the rethrown Abort included. A plain
    // call at the end would be skipped by an exception and leave the form locked.
    struct Religa {
        TF_eDoc_Gerenciador& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    data::Query& selecao = *selecionarMDFe();
    try {
        gerenciaEncerramentoMDFe(selecao);
    } catch (const data::Abort&) {
        // Both handlers restore the selection, but only the Abort goes on to the caller; other
        // errors end here as red lines in the progress log.
        reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
        throw;
    } catch (const std::exception& e) {
        reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
        exibirLog(QString(), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Closes one manifest in two steps: the event is sent, then the authority is asked for the
// manifest's situation, and that second answer decides what is written.
void TF_eDoc_Gerenciador::encerrarMDFe(int id_mdfe)
{
    data::Query& q = Q_EncerramentoMDFe;
    if (q.SQL.Text().isEmpty()) {
        q.DatabaseName = QStringLiteral("Data_Base");
        q.SQL.Add("SELECT M.ID_MDFE, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, ES.FUSO_HORARIO,");
        q.SQL.Add("       M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO,");
        q.SQL.Add("       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,");
        q.SQL.Add("       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO");
        q.SQL.Add("  FROM NORVA_FIS.MDFE M");
        // The outer joins keep the manifest when its company or state has no row; the time zone is
        // then NULL, and the situation can still be checked.
        q.SQL.Add("  LEFT JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA");
        q.SQL.Add("  LEFT JOIN NORVA_MAT.ESTADO ES ON ES.UF = E.UF");
        q.SQL.Add(" WHERE M.ID_MDFE = :id_mdfe");
    }
    q.Close();
    q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(id_mdfe);
    q.Open();
    const auto campo = [&](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); };
    // The IBGE codes are numbers in the table and digits in the event.
    const auto inteiro = [&](const char* nome) {
        const data::Field& f = q.FieldByName(QString::fromLatin1(nome));
        return f.IsNull() ? QString() : QString::number(qint64(f.AsFloat()));
    };
    // Nothing is written nor sent for a manifest that is not authorised; the next one follows.
    if (q.IsEmpty() || campo("SITUACAO_MDFE") != QLatin1String("A")) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    TPedidoEncerramentoMDFe pedido;
    pedido.id = id_mdfe;
    pedido.chave = campo("CHAVE_ACESSO");
    pedido.protocolo = campo("NUMERO_PROTOCOLO");
    pedido.dataHoraEvento = campo("DATA_HORA_EVENTO");
    pedido.dataEncerramento = campo("DATA_ENCERRAMENTO_MDFE");
    pedido.uf = inteiro("EMITENTE_UF_CODIGO_IBGE");
    pedido.municipio = inteiro("EMITENTE_MUNICIPIO_CODIGO");
    pedido.fuso = campo("FUSO_HORARIO");
    exibirLog(QStringLiteral("Configurando Encerramento..."), ui::clBlack);
    data::Database& db = *q.database();
    // Joins a transaction that is already running, or starts one. The commit and the rollbacks
    // below do not tell the two cases apart, so a transaction of the caller ends here too.
    if (!db.InTransaction()) db.StartTransaction();
    try {
        exibirLog(QStringLiteral("Carregando dados Encerramento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        const TRespostaEvento evento = transporte().encerrarMDFe(pedido);
        // The answer as the clerk reads it: the code and its reason, red unless registered; the
        // query below still tells what the authority holds.
        bool numero = false;
        // A code that is empty or no number leaves numero false, and the message alone is shown.
        // Codes 135 and 136 both stand for a registered event and go in black.
        const int cStat = evento.codigo.trimmed().toInt(&numero);
        if (!numero) {
            exibirLog(evento.mensagem, ui::clRed);
        } else {
            exibirLog(QStringLiteral("Evento: %1  %2").arg(cStat).arg(evento.mensagem) +
                          (evento.protocolo.isEmpty() ? QString() : QStringLiteral(" - Protocolo: ") + evento.protocolo),
                      cStat == 135 || cStat == 136 ? ui::clBlack : ui::clRed);
        }
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        if (db.InTransaction()) db.Commit();
        const U_NORVA::TRetornoManager r = transporte().consultar(TAbaRetorno::MDFe, pedido.chave, id_mdfe);
        // The situation comes from the query, not from the event's code: if the manifest was
        // already closed and the new event is refused, the query still answers E and the row is
        // brought up to date. Another situation is shown but not stored here.
        if (r.situacao == QLatin1String("E")) setarSituacaoMDFeEncerrado(r);
        exibirResultadoDFe(QStringLiteral("MDFe"), r, QStringLiteral("CONTINGENCIA"));
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                      "vermelho no campo \"Progresso\" !"),
                       ui::MsgDlgType::Error, ui::mbOK);
        if (db.InTransaction()) db.Rollback();
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_manager
