// The NF-e routines both managers share: the situation letters and the columns that go with
// them, the emission form of the mode selector and of a note, the send and resolve selection
// check, the recipients' e-mail lines of a document text, and the resolve of the notes left in
// processing over the form's transport. Each situation update is an anonymous
// block that commits by itself, so other users see the letter at once.

#include "U_eDoc_Gerenciador.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace edoc_manager {

namespace {

// The limit itself is allowed: 50 selected notes pass and 51 are refused. It is checked for a send
// only, and the warning in verificaSelecaoEnvioResolve spells the number out in its text, so the
// two have to change together.
constexpr int kMaximoNotasEnvio = 50;

const char* const MsgSelecioneNota = "Atenção! Selecione uma nota para prosseguir! ";

// One statement of the note, as its lines are sent, with the note's id bound as :id_nota.
void blocoDaNota(const char* prefixo, std::initializer_list<const char*> linhas, double id,
                 const std::function<void(data::Query&)>& outros = {})
{
    // The text in linhas must contain :id_nota, the one name bound here. A statement with more
    // parameters binds them through outros, as setarNFeAutorizada does for the protocol and the
    // date.
    situacao::bloco(prefixo, linhas, "id_nota", id, outros);
}

// The address lines of a document text: the recipients, the carrier in blind copy.
void linhasEmail(QStringList& tx2, const QString& destinatarios, const QString& transportadora)
{
    // The blind copy line is written only beside a main recipient. With a carrier and no
    // recipient, the carrier's addresses go into EmailDestinatario instead; with neither, tx2 is
    // left as it came.
    if (!destinatarios.isEmpty() && !transportadora.isEmpty()) {
        tx2 << QStringLiteral("EmailDestinatario=") + destinatarios << QStringLiteral("EmailCCo=") + transportadora;
    } else if (!destinatarios.isEmpty() || !transportadora.isEmpty()) {
        tx2 << QStringLiteral("EmailDestinatario=") + (destinatarios.isEmpty() ? transportadora : destinatarios);
    }
}

}  // namespace

// ---- situations ----

void TF_eDoc_Gerenciador::setarNFeEmProcessamento(double id)
{
    // The letter is written whatever the note's present situation is. A send goes through
    // reservarNFeEnvio instead, which takes the note only from typing.
    blocoDaNota("Problemas ao setar a NFe em processamento",
                {" begin", " update norva_nfe.nota_fiscal ", "    set situacao = 'P' ",
                 "       ,usuario_transmissao = TRIM(USER) ", "  where id_nota_fiscal = :id_nota; ", " commit;", " end;"},
                id);
}

bool TF_eDoc_Gerenciador::reservarNFeEnvio(double id)
{
    // Whoever moves the row from typing to processing sends the note: a second clerk's send
    // of the same note finds it taken and leaves it alone.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" update norva_nfe.nota_fiscal ");
    q.SQL.Add("    set situacao = 'P' ");
    q.SQL.Add("       ,usuario_transmissao = TRIM(USER) ");
    q.SQL.Add("  where id_nota_fiscal = :id_nota ");
    // Test and change are one statement, so no other session can get in between a read and a
    // write. When two sends meet, one changes the row and the other then matches none and gets
    // false. An id that does not exist or a note in any letter other than D gives false too.
    q.SQL.Add("    and situacao = 'D' ");
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.ExecSQL();
    return q.RowsAffected() == 1;
}

// Records the authorisation from the values of an answer. The date arrives as text and is
// converted by the database, so it must follow the mask in the block: day first, four-digit year,
// 24-hour clock. A text that does not fit raises an error before the commit.
void TF_eDoc_Gerenciador::setarNFeAutorizada(const QString& protocolo, const QString& dataAutorizacao,
                                        const QString& situacao, double id)
{
    // Any other letter is ignored without an error, so a caller cannot take a normal return as
    // proof that the note was authorised.
    if (situacao != QLatin1String("A")) return;
    blocoDaNota("Problemas ao setar a NFe para Autorizada",
                {" begin", " update norva_nfe.nota_fiscal ", "    set situacao = 'A' ",
                 "       ,data_autorizacao = TO_DATE(:data_autorizacao,'dd/MM/YYYY HH24:MI:ss') ",
                 "       ,numero_protocolo = :numero_protocolo", "  where id_nota_fiscal = :id_nota;", " commit; ",
                 " end; "},
                id, [&](data::Query& q) {
                    q.ParamByName(QStringLiteral("data_autorizacao")).SetAsString(dataAutorizacao);
                    q.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(protocolo);
                });
}

// Only the letter goes back. The emission form stays as it is, so a caller that gave the note a
// contingency form has to reset it with setarFormaEmissaoNota, as devolverLoteParaDigitacao does.
void TF_eDoc_Gerenciador::setarNFeEmDigitacao(double id)
{
    blocoDaNota("Problemas ao setar a NFe em digitação",
                {" begin                                  ", "   update norva_nfe.nota_fiscal         ",
                 "      set situacao = 'D'                ", "    where id_nota_fiscal = :id_nota;    ", "   COMMIT;",
                 " end;"},
                id);
}

// The change is left to the database package, and the block commits it. No letter is written from
// here.
void TF_eDoc_Gerenciador::denegarNFe(double id)
{
    blocoDaNota("Problemas ao setar a situação da NFe para Denegada!",
                {" begin ", "   norva_nfe.pkg_nota_fiscal.denegar_nfe_facade(:id_nota); ", "   commit; ", " end;"}, id);
}

// The block holds no commit, since it is there for the check. In enviarLoteNFe an exception from
// here stops the lot while it is being built, and the notes reserved so far go back to typing.
void TF_eDoc_Gerenciador::validarRegraTransportadora(double id)
{
    blocoDaNota("Problemas na Validação",
                {" begin  ", "   norva_nfe.pkg_nota_fiscal.validaregratransportadora(:id_nota); ", " end;   "}, id);
}

void TF_eDoc_Gerenciador::gravarTx2NFe(const edoc_control::TNFe& nfe)
{
    // A missing document text is stored as an empty one. The lines are joined with CR LF into a
    // single value.
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" update norva_nfe.nota_fiscal ");
        q.SQL.Add("    set arquivo_tx2 = :tx2 ");
        q.SQL.Add("  where id_nota_fiscal = :id_nota_fiscal ");
        data::Param& p = q.ParamByName(QStringLiteral("tx2"));
        p.SetAsString(nfe.NFe ? nfe.NFe->join(QStringLiteral("\r\n")) : QString());
        // Bound as a memo because a whole document can be longer than an ordinary Oracle string
        // parameter accepts.
        p.DataType = data::FieldType::Memo;
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(nfe.id_nota);
        q.ExecSQL();
    } catch (const std::exception&) {
        // The text is a copy for reference; the note goes on without it.
    }
}

// Unlike gravarTx2NFe, an error here reaches the caller, because the stored XML matters later:
// resolverNotasNFe tells the resolve whether ARQUIVO_NFE already has content.
void TF_eDoc_Gerenciador::gravarArquivoNFe(double id, const QString& xml)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" update norva_nfe.nota_fiscal ");
    q.SQL.Add("    set arquivo_nfe = :xml ");
    q.SQL.Add("  where id_nota_fiscal = :id_nota ");
    data::Param& p = q.ParamByName(QStringLiteral("xml"));
    p.SetAsString(xml);
    p.DataType = data::FieldType::Memo;
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.ExecSQL();
}

// Copies number, series and access key from the table into the open lists, without running their
// queries again. enviarLoteNFe relies on it: right afterwards it reads the key and the number of
// the note from the same query.
void TF_eDoc_Gerenciador::atualizarNumeracaoNFe(data::Query& query)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" select numero_documento ");
    q.SQL.Add("       ,serie ");
    q.SQL.Add("       ,chave_acesso ");
    q.SQL.Add("   from norva_nfe.nota_fiscal ");
    q.SQL.Add("  where id_nota_fiscal = :id_nota_fiscal ");
    const double id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
    q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id);
    q.Open();
    // With no such row the lists keep the values they had.
    if (q.IsEmpty()) return;
    const int numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsInteger();
    const int serie = q.FieldByName(QStringLiteral("SERIE")).AsInteger();
    const QString chave = q.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    const auto escreve = [&](data::DataSet& set) {
        set.Edit();
        set.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).SetAsInteger(numero);
        set.FieldByName(QStringLiteral("SERIE")).SetAsInteger(serie);
        // The romaneio list shows no key.
        if (data::Field* f = set.FindField(QStringLiteral("CHAVE_ACESSO"))) f->SetAsString(chave);
        set.Post();
    };
    // The list on screen may be another dataset than the one being walked. It gets the same values
    // if it holds the note, and Locate moves its cursor there. When both are the same dataset this
    // step is skipped, so the row is written once, by the last line.
    data::Query* ativo = obterDatasetAtivo();
    if (ativo && ativo != &query && ativo->Locate(QStringLiteral("ID_NOTA_FISCAL"), {data::Value(id)})) escreve(*ativo);
    escreve(query);
}

QString TF_eDoc_Gerenciador::obterDescricaoSituacao(const QString& situacao)
{
    data::Query q(QStringLiteral("Data_Base"));
    // The description comes from a database function and is cut to its first 100 characters.
    q.SQL.Add(" SELECT substr(norva_nfe.descricao_situacao(:situacao),1,100) descricao_situacao ");
    q.SQL.Add("   FROM dual ");
    q.ParamByName(QStringLiteral("situacao")).SetAsString(situacao);
    q.Open();
    return q.FieldByName(QStringLiteral("DESCRICAO_SITUACAO")).AsString();
}

// ---- emission form ----

TFormaEmissao TF_eDoc_Gerenciador::obterFormaEmissao()
{
    TFormaEmissao f;
    // With no item chosen the text counts as empty, which ends in form 1.
    const QString texto = comboModo->ItemIndex() < 0 ? QString() : comboModo->Text();
    // A text that is not in this list becomes form 1 and is described as "Normal", not by its own
    // name. For example "SVC-RS" gives code 7 with "SVC-RS", while "SCAN" gives 1 with "Normal";
    // formaEmissaoSelecionada deals with that one beforehand.
    f.codigo = texto == QLatin1String("FS-DA")    ? 5
               : texto == QLatin1String("SVC-AN") ? 6
               : texto == QLatin1String("SVC-RS") ? 7
               : texto == QLatin1String("EPEC")   ? 4
                                                  : 1;
    f.descricao = f.codigo == 1 ? QStringLiteral("Normal") : texto;
    return f;
}

QString TF_eDoc_Gerenciador::obterMotivoContingencia() { return ComboBoxMotivoContingencia->Text(); }

void TF_eDoc_Gerenciador::setarFormaEmissaoNota(int id_nota, int forma_emissao, const QString& justificativa)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" begin ");
        q.SQL.Add("   norva_nfe.pkg_nota_fiscal.setarformaemissao(:p_id_nota, ");
        q.SQL.Add("                                               :p_forma_emissao, ");
        q.SQL.Add("                                               :p_justificativa); ");
        q.SQL.Add("   commit; ");
        q.SQL.Add(" end; ");
        q.ParamByName(QStringLiteral("p_id_nota")).SetAsInteger(id_nota);
        q.ParamByName(QStringLiteral("p_forma_emissao")).SetAsInteger(forma_emissao);
        q.ParamByName(QStringLiteral("p_justificativa")).SetAsString(justificativa);
        q.ExecSQL();
        // Runs only once the block has gone through and committed. An error raised in this call is
        // reported with the same prefix as one from the block, although the form is already
        // stored.
        formaEmissaoGravada(id_nota, forma_emissao);
    } catch (const data::Abort&) {
        // Must stand before the general handler, which would turn the abort into a DataError. The
        // facades tell the two apart: an abort is passed on, any other error becomes a red line in
        // the log.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! ") +
                              QString::fromUtf8(e.what()));
    }
}

// ---- selection and e-mail lines ----

int TF_eDoc_Gerenciador::formaEmissaoSelecionada()
{
    // SCAN has a code of its own for the selection checks; every other form is the mode
    // selector's.
    if (comboModo->Text().trimmed() == QLatin1String("SCAN")) return 3;
    // Without the case above, SCAN would come out of here as 1, and verificaSelecaoEnvioResolve
    // would let the send pass without a contingency reason.
    return obterFormaEmissao().codigo;
}

QString TF_eDoc_Gerenciador::obterModeloNota(double id_nota_fiscal)
{
    data::Query q(QStringLiteral("Data_Base"));
    // The left join keeps a note that has no model, and NVL then gives it 55, the model code of
    // the NF-e. The fallback on the return line gives the same 55 when the note itself is not
    // found.
    q.SQL.Add("SELECT NVL(M.CODIGO,'55') CODIGO");
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
    q.Open();
    const QString codigo = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CODIGO")).AsString();
    return codigo.isEmpty() ? QStringLiteral("55") : codigo;
}

double TF_eDoc_Gerenciador::obterTipoDocumento(double id_nota_fiscal)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT TIPO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA");
    q.ParamByName(QStringLiteral("NOTA")).SetAsFloat(id_nota_fiscal);
    q.Open();
    // A note that is not found gives 0, which is also a real value of the column: enviarLoteNFe
    // counts 0 as an entry note.
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsFloat();
}

// One query brings both groups, marked D for the note's recipient and T for its carrier, and each
// is joined with commas. Two recipients a and b with a carrier c give "a,b" and "c". Only
// addresses of type FA are taken.
void TF_eDoc_Gerenciador::buscarEmailsDestinatario(double id_nota, QString& destinatarios, QString& numero,
                                              QString& transportadora)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT EE.EMAIL, 'D' TIPO, N.NUMERO_DOCUMENTO");
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  JOIN NORVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA'");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA");
    q.SQL.Add("UNION ALL");
    q.SQL.Add("SELECT EE.EMAIL, 'T' TIPO, N.NUMERO_DOCUMENTO");
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA");
    q.SQL.Add("  JOIN NORVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = T.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA'");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA");
    q.ParamByName(QStringLiteral("ID_NOTA")).SetAsFloat(id_nota);
    q.Open();
    QStringList d, t;
    // The number travels on the address rows, so it stays empty when the note has no address at
    // all. Both callers stop before using it in that case.
    numero.clear();
    for (; !q.Eof(); q.Next()) {
        const QString email = q.FieldByName(QStringLiteral("EMAIL")).AsString().trimmed();
        (q.FieldByName(QStringLiteral("TIPO")).AsString() == QLatin1String("D") ? d : t) << email;
        numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
    }
    destinatarios = d.join(QLatin1Char(','));
    transportadora = t.join(QLatin1Char(','));
}

void TF_eDoc_Gerenciador::adicionarEmailTx2NFe(double id_nota, QStringList& tx2)
{
    QString destinatarios, numero, transportadora;
    buscarEmailsDestinatario(id_nota, destinatarios, numero, transportadora);
    linhasEmail(tx2, destinatarios, transportadora);
    // Without an address there is no mail to describe, so subject, text and attachment lines are
    // left out as well.
    if (destinatarios.isEmpty() && transportadora.isEmpty()) return;
    tx2 << QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero
        << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ") << QStringLiteral("AnexaPDF=1");
}

void TF_eDoc_Gerenciador::adicionarEmailTx2NFSe(double id_nota, QStringList& tx2)
{
    QString destinatarios, numero, transportadora;
    buscarEmailsDestinatario(id_nota, destinatarios, numero, transportadora);
    // The service note text separates addresses with semicolons, so the commas of
    // buscarEmailsDestinatario are changed before the lines are built: "a,b" becomes "a;b".
    destinatarios.replace(QLatin1Char(','), QLatin1Char(';'));
    transportadora.replace(QLatin1Char(','), QLatin1Char(';'));
    linhasEmail(tx2, destinatarios, transportadora);
    if (destinatarios.isEmpty() && transportadora.isEmpty()) return;
    tx2 << QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") + numero
        << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
}

// Operation E is a send and R a resolve. A true result means the selection may go on; each refusal
// has already shown its own warning, so callers just return.
bool TF_eDoc_Gerenciador::verificaSelecaoEnvioResolve(const QString& operacao)
{
    const auto aviso = [](const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); };
    bool ok = true;
    // An empty selection does not return here. The checks below still run and may add their own
    // warning, but the result stays false because ok is returned at the end.
    if (!Q_NFeSelecionada.Active() || Q_NFeSelecionada.IsEmpty()) {
        aviso(QString::fromUtf8(MsgSelecioneNota));
        ok = false;
    } else if (operacao == QLatin1String("E") && Q_NFeSelecionada.RecordCount() > kMaximoNotasEnvio) {
        aviso(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"));
        return false;
    }
    // The query looks for the notes that do not qualify, so one returned row is enough to refuse
    // the whole selection. The ids come from CLAUSULA_IN under key 1, not from Q_NFeSelecionada,
    // so that table must already hold the current selection.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT N.NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("    AND (((:operacao = 'E') AND (n.situacao <> 'D')) ");
    // An authorised note is resolved again to retry the outside services that failed after
    // its authorisation, a cancelled one while its Supplier Pay cancellation is pending.
    q.SQL.Add("      OR ((:operacao = 'R') AND (n.situacao NOT IN ('P', 'A'))");
    // For a resolve, P and A pass and D is refused. C passes only when the cancellation date is
    // set, the Supplier Pay cancellation date is still empty and the order has a transaction code;
    // if one of the three fails, the note is returned and the resolve refused.
    q.SQL.Add("          AND NOT (n.situacao = 'C' AND n.data_cancelamento IS NOT NULL");
    q.SQL.Add("                   AND n.supplier_pay_data_cancelada IS NULL");
    q.SQL.Add("                   AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_SAIDA NS");
    q.SQL.Add("                                 JOIN NORVA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
    q.SQL.Add("                                WHERE NS.SEQUENCIAL_NOTA_SAIDA = n.sequencial_nota_saida");
    q.SQL.Add("                                  AND PE.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL)))) ");
    q.ParamByName(QStringLiteral("operacao")).SetAsString(operacao);
    q.Open();
    if (!q.IsEmpty()) {
        aviso(operacao == QLatin1String("E")
                  ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\nUtilize o botão resolver caso "
                                   "tenha NFe em Processamento.")
                  : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\nUtilize o botão enviar "
                                   "caso tenha NFe em Digitação."));
        return false;
    }
    // The reason is asked only for a send outside form 1. A blank made of spaces counts as no
    // reason.
    if (operacao == QLatin1String("E") && formaEmissaoSelecionada() != 1 && obterMotivoContingencia().trimmed().isEmpty()) {
        aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        return false;
    }
    return ok;
}

// ---- send ----

void TF_eDoc_Gerenciador::gravarReciboNFe(int id, const QString& recibo)
{
    comPrefixo("Problemas ao setar o recibo na NFe! ", [&] {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("begin ");
        q.SQL.Add("    BEGIN ");
        q.SQL.Add("    norva.pkg_rpl.enable_replication_mode; ");
        q.SQL.Add("    update norva_nfe.nota_fiscal ");
        q.SQL.Add("       set numero_recibo = :pNumeroRecibo ");
        q.SQL.Add("     where id_nota_fiscal = :pIdNota; ");
        q.SQL.Add("    commit; ");
        q.SQL.Add("    norva.pkg_rpl.disable_replication_mode; ");
        // Replication mode is turned off on both ways out. Without this handler a failing update
        // would leave it on for what follows in the session; RAISE still hands the error to the
        // caller.
        q.SQL.Add("    EXCEPTION WHEN OTHERS THEN                 ");
        q.SQL.Add("        norva.pkg_rpl.disable_replication_mode; ");
        q.SQL.Add("        RAISE;                                 ");
        q.SQL.Add("    END; ");
        q.SQL.Add("end; ");
        q.ParamByName(QStringLiteral("pNumeroRecibo")).SetAsString(recibo);
        q.ParamByName(QStringLiteral("pIdNota")).SetAsInteger(id);
        q.ExecSQL();
    });
}

// Undoes what a send did to its notes. The flag tells whether that send set the emission form:
// with {10, true} and {11, false} both go back to typing, but only 10 returns to form 1, while 11
// keeps the form it arrived with.
void TF_eDoc_Gerenciador::devolverLoteParaDigitacao(const std::vector<std::pair<double, bool>>& notas)
{
    for (const auto& [id, formaAlterada] : notas) {
        setarNFeEmDigitacao(id);
        if (formaAlterada) setarFormaEmissaoNota(int(id), 1, obterMotivoContingencia());
    }
}

// Reserves the notes, builds the lot, sends it, then asks for the answer and applies it note by
// note. Until the lot is accepted, a failure puts the notes back in typing; once it was or may
// have been received, they stay in processing for the Resolve. retorno ends up with the last
// answer applied, and stays untouched if none was.
void TF_eDoc_Gerenciador::enviarLoteNFe(data::Query& query, U_NORVA::TRetornoManager& retorno)
{
    // Called before any note is reserved, so an exception here leaves nothing to give back.
    transporte().verificaEnvioLoteNFe();
    if (PageControl1->ActivePage() == TabSheetOrdemCompra) {
        int devolucoes = 0, entradas = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            const int tipo = query.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsInteger();
            if (tipo == 1) ++devolucoes;
            else if (tipo == 0) ++entradas;
        }
        // On the purchase order tab entry and return notes may not share a send. Two of type 1
        // with one of type 0 are refused, three of type 1 pass; other types count for neither
        // side.
        if (devolucoes >= 1 && entradas >= 1)
            throw data::DataError(
                QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"));
    }
    // A true result means the send was handled there, and none of the steps below run. It comes
    // before the reservation, so this method holds no note at that point.
    if (enviarLoteEpecNFe(query, retorno)) return;

    // The notes set to processing so far, and whether this send gave them their emission form.
    std::vector<std::pair<double, bool>> emProcessamento;
    std::vector<TNotaLoteNFe> lote;
    exibirLog(QStringLiteral("Montando lote de envio NFe..."), ui::clBlack);
    // Read once for the whole lot: the code goes to the notes being sent, and the description is
    // used again when their answers are read.
    const TFormaEmissao forma = obterFormaEmissao();
    try {
        for (query.First(); !query.Eof(); query.Next()) {
            edoc_control::TNFe nfe;
            nfe.id_nota = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger();
            // Taken before the form is written, since it decides two things: whether the note
            // receives the selector's form, and whether a give-back resets it to 1. A note already
            // in another form keeps it both ways.
            const bool formaNormal = query.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 1;
            if (!reservarNFeEnvio(nfe.id_nota)) {
                const QString numero = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
                exibirLog(QStringLiteral("NFe %1 não enviada: já está sendo enviada por outro usuário.")
                              .arg(numero.isEmpty() ? QString::number(nfe.id_nota) : numero),
                          ui::clRed);
                // The note is not put in emProcessamento: a later give-back would otherwise take
                // it away from the user who is sending it.
                continue;
            }
            // Recorded straight after the reservation, before the calls that may throw, so the
            // handler below also gives back the note being worked on.
            emProcessamento.emplace_back(nfe.id_nota, formaNormal);
            if (formaNormal) setarFormaEmissaoNota(nfe.id_nota, forma.codigo, obterMotivoContingencia());
            validarRegraTransportadora(nfe.id_nota);
            // Has to stand between the form and the text: it brings the note's stored number and
            // key into the query, and the lot entry below reads both from there.
            atualizarNumeracaoNFe(query);
            montarTx2NFe(nfe);
            TNotaLoteNFe nota{nfe.id_nota, query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed(),
                              query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString(),
                              nfe.NFe ? *nfe.NFe : QStringList()};
            // A note the layout would refuse goes back to typing with its reason; the rest of
            // the lot goes on (the authority would refuse the whole lot for it).
            if (const QString recusa = transporte().recusaNotaLoteNFe(nota); !recusa.isEmpty()) {
                devolverLoteParaDigitacao({emProcessamento.back()});
                // Taken off the list because it is back in typing already; a later failure of the
                // lot must not give it back again. After the loop the list and the lot therefore
                // hold the same notes.
                emProcessamento.pop_back();
                exibirLog(QStringLiteral("NFe ") + nota.numero + QStringLiteral(" não enviada: ") + recusa, ui::clRed);
                continue;
            }
            exibirLog(QStringLiteral("NFe ") + nota.numero + QStringLiteral(" adicionado ao lote."), ui::clBlack);
            lote.push_back(std::move(nota));
        }
    } catch (...) {
        // Nothing was sent: the notes are typed again, as they were.
        devolverLoteParaDigitacao(emProcessamento);
        throw;
    }
    // Every note was taken or refused, so nothing is left reserved. Returning here also avoids
    // using up a lot number.
    if (lote.empty()) return;

    exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
    double numeroLote = 0;
    TEnvioLoteNFe envio;
    try {
        numeroLote = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_nfe.sq_numero_lote"));
        envio = transporte().enviarLoteNFe(numeroLote, lote);
    } catch (...) {
        // An exception counts as a lot that was not delivered. A transport that is unsure whether
        // the lot arrived has to answer Indefinido instead, or the notes would be open to a second
        // send.
        devolverLoteParaDigitacao(emProcessamento);
        throw;
    }
    switch (envio.estado) {
    case TEnvioLoteNFe::Estado::Recusado:
        devolverLoteParaDigitacao(emProcessamento);
        throw data::DataError(envio.motivo);
    // The lot may have arrived, so the notes stay in processing and the Resolve finds out. Giving
    // them back here could lead to the same notes being sent twice.
    case TEnvioLoteNFe::Estado::Indefinido: throw data::DataError(envio.motivo);
    case TEnvioLoteNFe::Estado::Recebido: break;
    }
    exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
    if (!envio.recibo.trimmed().isEmpty()) {
        // The lot has been received by now, so a receipt that cannot be stored does not return the
        // notes to typing. The message carries the receipt number so that it is not lost.
        try {
            for (const TNotaLoteNFe& nota : lote) gravarReciboNFe(nota.id, envio.recibo);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            throw data::DataError(QStringLiteral("O recibo %1 do lote não pôde ser gravado: ").arg(envio.recibo) +
                                  QString::fromUtf8(e.what()) + QStringLiteral("\r") +
                                  QString::fromUtf8(MsgAguardeResolveLote));
        }
    }

    const TRespostaLoteNFe resposta = transporte().consultarLoteNFe(numeroLote, envio, lote);
    for (const QString& falha : resposta.falhas) exibirLog(falha, ui::clRed);
    // Done before the pending check, so XML that has come back is kept even if the lot is still
    // waiting. Blank entries are skipped and do not overwrite a stored file.
    for (auto i = resposta.xml.constBegin(); i != resposta.xml.constEnd(); ++i)
        if (!i.value().trimmed().isEmpty()) comPrefixo("Problemas ao setar o XML na NFe!", [&] { gravarArquivoNFe(i.key(), i.value()); });
    // The notes stay in processing. This is a normal return, so enviarNFeFacade still goes on with
    // its steps after the send.
    if (resposta.pendente) {
        exibirLog(resposta.motivoPendente, ui::clBlack);
        for (const QString& falha : resposta.falhasPendente) exibirLog(falha, ui::clRed);
        return;
    }
    const QString modo = forma.descricao;
    for (const TRespostaLoteNFe::Nota& n : resposta.notas) {
        const auto numero = [&] {
            for (const TNotaLoteNFe& nota : lote)
                if (nota.id == n.id) return nota.numero;
            return QString();
        };
        // An answer that cannot be applied leaves its note in processing; the others go on.
        try {
            // A duplicity: the note's state is the authority's, asked by its key.
            if (resolverDuplicidadeNFe(n.id, n.chave, n.protocolo)) continue;
            // The answer is there but its XML is not: the note is left in processing and the user
            // is told to use the Resolve.
            if (n.aguardaXml) {
                exibirLog(QStringLiteral("NFe ") + numero() + QStringLiteral(": ") + QString::fromUtf8(MsgAguardeResolveLote),
                          ui::clRed);
                continue;
            }
            const U_NORVA::TRetornoManager r = transporte().retornoNotaLoteNFe(n, modo);
            aplicarSituacaoNFe(r, true);
            exibirRetornoDocumento(r, QStringLiteral("NFe"));
            retorno = r;
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(QStringLiteral(" "), ui::clRed);
            exibirLog(QStringLiteral("NFe ") + numero() + QStringLiteral(": ") + QString::fromUtf8(e.what()), ui::clRed);
        }
    }
    loteNFeEnviado(query);
}

void TF_eDoc_Gerenciador::enviarNFeFacade(data::Query& notas)
{
    // Nothing has been cleared or changed yet when the selection is refused.
    if (!verificaSelecaoEnvioResolve(QStringLiteral("E"))) return;
    RichProgresso->Clear();
    const bool romaneio = PageControl1->ActivePage() == TabSheetRomaneio;
    try {
        if (romaneio) servicosAntesEnvio();
        U_NORVA::TRetornoManager retorno;
        // An exception from the lot skips the boletos and the integrations below and goes to the
        // handlers, which mark the selection again and log the error.
        enviarLoteNFe(notas, retorno);
        if (romaneio) servicosAposAutorizacao();
        exibirLog(QStringLiteral(" "), ui::clBlack);
        // The boletos of the notes the authority authorised; a failing boleto is its own red line.
        enviarBoletosAposEnvio(notas);
        previewValePallet();
        remarcarSelecionados(notas);
        if (utilizaSistemaMonitoramento) enviarMonitoramentoRavex();
        if (utilizaIntegracaoSafeTrace) enviarSafeTrace();
        if (integraMonitoramentoViagem()) integrarMonitoramentoViagem();
    } catch (const data::Abort&) {
        remarcarSelecionados(notas);
        throw;
    } catch (const std::exception& e) {
        remarcarSelecionados(notas);
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    // Also reached after a logged error, because that handler does not rethrow; an abort does not
    // get here. Each call asks selecionarNFe for its own selection.
    if (romaneio) {
        EnviarEmailTransportadora(*selecionarNFe());
        enviarArquivosExpedicao(*selecionarNFe());
    }
}

// ---- resolve ----

namespace {

// The consultation left the note waiting; a consultation that names no situation did not
// settle it either.
bool nfePendente(const QString& situacao)
{
    // The comparison is exact, including case. An answer of "A" gives false, so resolverNFe goes
    // straight on to applying it, while "REGISTRADA" or an empty one is sent on to the transport's
    // resolve.
    static const QStringList pendentes = {QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                          QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA")};
    return pendentes.contains(situacao);
}

// A refusal after which the note stays where it waits: the server does not know it, or the
// certificate expired (the note is good once a valid one signs it).
bool recusaSemDescarte(const QString& motivo)
{
    // True keeps the document on the server and the note's emission form. The note returns to
    // typing in either case, in resolverNFe.
    return motivo.contains(QLatin1String("EspdManNFeHandleNotFoundException"))
           || motivo.toUpper().contains(QLatin1String("CERTIFICADO VENCIDO"));
}

}  // namespace

void TF_eDoc_Gerenciador::resolverNFeFacade(data::Query& Q_Notas)
{
    RichProgresso->Clear();
    // Whether a form can be resolved is the transport's decision. A refusal leaves before any note
    // is read or marked.
    if (!transporte().resolveNaForma(formaEmissaoSelecionada())) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::MsgDlgType::Warning,
                       ui::mbOK);
        return;
    }
    try {
        // A true result means the notes were dealt with as a lot, so the selection check and the
        // note by note pass are skipped; the marking and the services afterwards run in both
        // cases.
        if (!resolverLoteNFe(Q_Notas)) {
            // The check may count the selection: the notes are taken from where they stood.
            const int linha = Q_Notas.RecNo();
            if (!verificaSelecaoEnvioResolve(QStringLiteral("R"))) return;
            // resolverNotasNFe reads from the current row and does not go back to the first. If
            // the check ran the cursor from row 1 to the end, the pass would find no notes without
            // this. Zero or less means there was no row to return to.
            if (linha > 0) Q_Notas.SetRecNo(linha);
            resolverNotasNFe(Q_Notas);
        }
        remarcarSelecionados(Q_Notas);
        servicosAposResolve(Q_Notas);
    } catch (const data::Abort&) {
        remarcarSelecionados(Q_Notas);
        throw;
    } catch (const std::exception& e) {
        remarcarSelecionados(Q_Notas);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Gerenciador::resolverNotasNFe(data::Query& Q_Notas)
{
    // Read first: writing an answer reopens the lists.
    const auto texto = [&](const char* campo) {
        // The lists do not have to share the same columns: a missing one reads as empty text
        // instead of raising an error.
        data::Field* f = Q_Notas.FindField(QString::fromLatin1(campo));
        return f ? f->AsString() : QString();
    };
    std::vector<TNotaResolve> notas;
    for (; !Q_Notas.Eof(); Q_Notas.Next())
        notas.push_back({Q_Notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger(), texto("CHAVE_ACESSO").trimmed(),
                         texto("NUMERO_DOCUMENTO"), !texto("ARQUIVO_NFE").isEmpty()});
    for (const TNotaResolve& nota : notas) {
        // The access key is what the consultation asks by, so only a note that has one can be
        // consulted.
        if (!nota.chave.isEmpty()) {
            U_NORVA::TRetornoManager retorno;
            resolverNFe(nota, retorno);
        } else {
            // Never numbered where it was sent: typed again.
            try {
                exibirLog(QStringLiteral("Resolvendo NFe..."), ui::clBlack);
                setarNFeEmDigitacao(nota.id);
                exibirLog(QStringLiteral("NFe Resolvida!!"), ui::clBlack);
            } catch (const data::Abort&) {
                throw;
            } catch (const std::exception& e) {
                // The error ends this note only; the loop goes on with the next. resolverNFe does
                // the same for the notes with a key, and in both an abort stops the whole pass.
                exibirLog(QString::fromUtf8(e.what()), ui::clRed);
            }
        }
        exibirLog(QStringLiteral(" "), ui::clBlack);
    }
}

// Asks for the note's state first and calls the transport's resolve only if that state is still
// pending. The final answer is then applied and shown. Errors end as a red line here, so retorno
// is filled only when everything went through.
void TF_eDoc_Gerenciador::resolverNFe(const TNotaResolve& nota, U_NORVA::TRetornoManager& retorno)
{
    try {
        exibirLog(QStringLiteral("Consultando NFe ..."), ui::clBlack);
        U_NORVA::TRetornoManager r = transporte().consultar(TAbaRetorno::NFe, nota.chave, nota.id);
        // aplicarSituacaoNFe gets nothing but this answer, so the note's id has to be in it. The
        // number is filled from the list only if the answer brought none.
        r.id_documento = nota.id;
        if (r.numero_documento.isEmpty()) r.numero_documento = nota.numero;
        // A true result ends the work on this note here, with no situation applied.
        if (aguardaXmlNFe(nota, r)) return;
        if (nfePendente(r.situacao)) {
            exibirLog(QStringLiteral("Setando parâmetros ..."), ui::clBlack);
            exibirLog(QStringLiteral("Resolvendo NFe..."), ui::clBlack);
            const TResolucaoDocumento resolucao = transporte().resolver(TAbaRetorno::NFe, nota.chave, nota.id, r);
            switch (resolucao.estado) {
            case TResolucaoDocumento::Estado::Indefinida:
                // The note may be authorised already: nothing is given up, the next Resolve asks again.
                exibirLog(resolucao.motivo, ui::clRed);
                exibirLog(QStringLiteral("NFe ") + (r.numero_documento.isEmpty() ? nota.chave : r.numero_documento)
                              + QStringLiteral(" continua em processamento: utilize o Resolve novamente."),
                          ui::clRed);
                return;
            case TResolucaoDocumento::Estado::Recusada:
                // A plain refusal discards the document on the server and returns the note to form
                // 1. For an unknown document or an expired certificate both steps are skipped.
                if (!recusaSemDescarte(resolucao.motivo)) {
                    transporte().descartar(TAbaRetorno::NFe, nota.chave);
                    setarFormaEmissaoNota(nota.id, 1, obterMotivoContingencia());
                }
                // Comes before the throw, which leaves the switch at once. The exception is caught
                // at the end of this method and shows the reason as a red line.
                setarNFeEmDigitacao(nota.id);
                throw data::DataError(resolucao.motivo);
            case TResolucaoDocumento::Estado::Resolvida:
                r = resolucao.retorno;
                // The answer was just replaced as a whole, so the id and the number set after the
                // consultation are gone and must be filled in again.
                r.id_documento = nota.id;
                if (r.numero_documento.isEmpty()) r.numero_documento = nota.numero;
                break;
            }
        }
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        aplicarSituacaoNFe(r, true);
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        // Reached only after the answer was applied and shown, so a note that failed or is still
        // waiting is not reported as resolved.
        nfeResolvida(nota);
        retorno = r;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
