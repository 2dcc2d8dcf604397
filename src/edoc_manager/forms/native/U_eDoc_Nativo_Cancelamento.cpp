// NF-e already sent: resolving the notes left in processing by asking the authority again
// (the whole batch of a receipt at once, or note by note), cancelling an authorised NF-e or
// NFC-e through its cancellation event (with the answers of the cancellation dialog, booked
// in the database packages and, for an NFC-e, on its point-of-sale coupon), and exporting
// the stored XML of the selected notes into a folder.
//
// A note is marked cancelled only once the authority has registered the event; any refusal
// or failure puts the note back where it was (authorised) and rolls the booking back, so the
// booking runs once for a cancelled note.

#include "U_eDoc_Nativo.h"
#include "U_eDoc_Cupom.h"
#include "platform/files/PastaTrabalho.h"

#include "edoc_control/U_eDocNFeCancelamento.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace edoc_manager {

using edoc_control::TRetornoManager;

namespace {

// Any answer other than Yes counts as a refusal, including a box closed without a choice.
bool confirma(const QString& texto)
{
    return ui::MessageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes;
}

// A name of the export folder that stays in it: an access key is digits only.
QString arquivoNaPasta(const QString& pasta, const QString& nome)
{
    // Only letters and digits pass, so a name such as "../x" is refused for its dots and slash,
    // and an empty key is refused because the pattern wants at least one character.
    static const QRegularExpression seguro(QStringLiteral("^[0-9A-Za-z]+$"));
    if (!seguro.match(nome).hasMatch())
        throw data::DataError(QStringLiteral("Nome de arquivo inválido para exportação: \"%1\".").arg(nome));
    // Both sides of the comparison below are normalised: folder "/tmp/x" and key "3524" give
    // "/tmp/x/3524.xml", whose parent is "/tmp/x" again. cleanPath also folds the double slash
    // that a root folder would produce.
    const QString base = QDir(pasta).absolutePath();
    const QString caminho = QDir::cleanPath(base + QLatin1Char('/') + nome + QStringLiteral(".xml"));
    if (QFileInfo(caminho).absolutePath() != QDir::cleanPath(base))
        throw data::DataError(QStringLiteral("O arquivo \"%1\" ficaria fora da pasta escolhida.").arg(nome));
    return caminho;
}

void grava(const QString& caminho, const QByteArray& conteudo)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write raises and leaves an earlier export of the same key as it was.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit())
        throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
}

}  // namespace

// ---- the dialog's answers ----

void TF_eDoc_Nativo::InformacoesDoCancelamento(edoc_control::TF_eDocNFeCancelamento& dialogo)
{
    // The dialog receives this method as its callback. The answers are copied into members because
    // comDialogoCancelamento frees the dialog before its caller goes on, and
    // cancelarNFeSelecionadas reads confirmouCancelamento after that.
    justificativaCancelamento = dialogo.MemoJustificativaCancelamento->toPlainText();
    reimprimeCancelamento = dialogo.vReimprime;
    confirmouCancelamento = dialogo.vCancelar;
    motivoCancelamento = dialogo.vMotivoCancelamento;
    recepcaoFisicaCancelamento = dialogo.vRecepcaoFisica;
    pedidoDestinoCancelamento = dialogo.vPedidoDestino;
}

// Runs the cancellation for the notes selected on the form: it refreshes the sales parameters,
// opens the dialog around gerenciaCancelamento, and shows the cancellation group only if the user
// confirmed and the NF-e tab is visible.
void TF_eDoc_Nativo::cancelarNFeSelecionadas()
{
    data::Query& selecionadas = *selecionarNFe();
    // Closed and reopened so that the rows belong to the current company. This comes before the
    // dialog is created, since the dialog is given a pointer to this same query.
    Q_ParametrosVendas.Close();
    Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(vCodigoEmpresa);
    Q_ParametrosVendas.Open();
    comDialogoCancelamento(&selecionadas,
                           TabSheetRomaneio->TabVisible() && PageControl1->ActivePage() == TabSheetRomaneio,
                           [&] { gerenciaCancelamento(selecionadas); });
    const bool confirmou = confirmouCancelamento;
    if (confirmou && TabSheetNFe->isVisible()) GroupCancelamento->setVisible(true);
}

// Creates the dialog, publishes it in dialogoCancelamento while f runs, then frees it. The pointer
// is therefore valid only inside f. A null dono makes this form the owner; cancelarImpressao
// passes the application instead.
void TF_eDoc_Nativo::comDialogoCancelamento(data::Query* selecao, bool romaneio, const std::function<void()>& f,
                                            QObject* dono)
{
    auto* dialogo = ui::CreateForm<edoc_control::TF_eDocNFeCancelamento>(
        dono ? dono : this, selecao, &Q_ParametrosVendas, romaneio,
        [this](edoc_control::TF_eDocNFeCancelamento& d) { InformacoesDoCancelamento(d); });
    dialogoCancelamento = dialogo;
    // Cleans up in a destructor so that the dialog is also released when f throws, Abort included.
    // The member is cleared before Free, so it never points to a dialog already released.
    struct Libera {
        TF_eDoc_Nativo* f;
        edoc_control::TF_eDocNFeCancelamento* d;
        ~Libera()
        {
            f->dialogoCancelamento = nullptr;
            d->Free();
        }
    } libera{this, dialogo};
    f();
}

// ---- one cancellation ----

// ---- resolve ----

void TF_eDoc_Nativo::converterRetornoNFe(const TRetornoManager& protocolo, TRetornoManager& retorno, double id)
{
    // The send's conversion, on a fresh reply that also keeps the query's XML lines.
    retorno = TRetornoManager{};
    // The cast to int selects the other overload. Passing the double unchanged would match this
    // very function and recurse without end.
    converterRetornoNFe(protocolo, retorno, int(id));
    retorno.XML = protocolo.XML;
}

void TF_eDoc_Nativo::consultarNFe(const QString& chave, TRetornoManager& retorno, double id)
{
    const QString resposta = spdNFe_.ConsultarNF(chave);
    TRetornoManager lido;
    try {
        lido = edoc_control::LeRetornoConsulta(resposta);
    } catch (const std::exception&) {
        // A reply the reader rejects is still usable if it carries a cStat, and its fields are
        // then cut out by tag. Without one there is nothing to interpret, so the reader's own
        // exception goes on to the caller.
        if (!resposta.contains(QLatin1String("cStat"))) throw;
        lido = TRetornoManager{};
        lido.situacao = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
        lido.protocolo = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
        lido.chaveAcesso = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<chNFe"), QStringLiteral("</chNFe"));
        lido.descricaoSituacao = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
    }
    // A rejection names no key of its own: the note's is kept.
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
    converterRetornoNFe(lido, retorno, id);
    // A cancelled note keeps its cancellation's XML, as the query left it in the folder.
    if (retorno.situacao == QLatin1String("C")) {
        // The file is looked up as the trimmed key plus "-caneve.xml". If it cannot be opened,
        // xmlDestinatario stays as the conversion left it and the query still succeeds.
        QFile f(QDir(spdNFe_.DiretorioXmlDestinatario()).filePath(chave.trimmed() + QStringLiteral("-caneve.xml")));
        if (f.open(QIODevice::ReadOnly)) retorno.xmlDestinatario = QString::fromUtf8(f.readAll());
    }
}

// Applies an already converted reply to the note and shows the outcome. Errors other than Abort
// are logged and swallowed, so the caller continues with its next step, and retorno then keeps the
// value it came in with.
void TF_eDoc_Nativo::resolverRetornoNFe(int id, const QString& chave, TRetornoManager& retorno, const TRetornoManager& convertido)
{
    (void)chave;
    try {
        if (convertido.situacao == QLatin1String("P") || convertido.situacao.isEmpty()) {
            exibirLog(QStringLiteral("Setando parâmetros ..."), ui::clBlack);
            exibirLog(QStringLiteral("Resolvendo NFe..."), ui::clBlack);
        }
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        // Works on a copy because convertido is const and the document id must be set before the
        // situation is applied. The copy reaches retorno only after every step has succeeded.
        TRetornoManager r = convertido;
        r.id_documento = id;
        aplicarSituacaoNFe(r, true);
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        retorno = r;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::guardarXmlDestinatario(double id, const QString& chave, bool temXml)
{
    // An XML already stored is left alone. Otherwise the component's lines for the key are saved,
    // and an empty list writes nothing, so the column is not blanked.
    if (temXml) return;
    const QStringList xml = xmlDestinatario(spdNFe_, chave);
    if (!xml.isEmpty()) gravarXmlNFe(int(id), xml);
}

// Handles the two duplicity codes by querying the authorised note instead of trusting the refusal.
// Returns false when the reply is no such case or names no usable key, and the caller then treats
// the protocol as an ordinary answer.
bool TF_eDoc_Nativo::resolverDuplicidadeNFe(double id, const QString& chave, const TRetornoManager& protocolo)
{
    const QString codigo = protocolo.situacao.trimmed();
    QString autorizada = chave;
    if (codigo == QLatin1String("539")) {
        // For 539 the key is read from the message text: "chNFe:" followed by 44 digits yields
        // those digits, with or without spaces around the colon. For 204 the note's own key is
        // used, so it must not be empty.
        static const QRegularExpression nomeada(QStringLiteral("chNFe\\s*:\\s*(\\d{44})"));
        const QRegularExpressionMatch m = nomeada.match(protocolo.descricaoSituacao);
        if (!m.hasMatch()) return false;
        autorizada = m.captured(1);
    } else if (codigo != QLatin1String("204") || chave.isEmpty()) {
        return false;
    }
    exibirLog(QStringLiteral("Consultando NFe ..."), ui::clBlack);
    TRetornoManager convertido, retorno;
    consultarNFe(autorizada, convertido, id);
    // Another key is this note's only once the authority says it is authorised.
    if (autorizada != chave) {
        if (convertido.situacao != QLatin1String("A")) return false;
        // The new key is stored before the result is applied, and only after the A check above, so
        // a key that was merely mentioned in a refusal never replaces the note's own.
        atualizarChaveNFe(id, autorizada);
    }
    resolverRetornoNFe(int(id), autorizada, retorno, convertido);
    // Passing false forces the XML to be fetched even if the note already has one, since after a
    // change of key the stored text may still carry the old key.
    guardarXmlDestinatario(id, autorizada, false);
    return true;
}

// The commit is inside the block, so the new key stays in place even if a later step of the
// resolution fails.
void TF_eDoc_Nativo::atualizarChaveNFe(double id, const QString& chave)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(" begin ");
    q.SQL.Add("   update norva_nfe.nota_fiscal set chave_acesso = :chave where id_nota_fiscal = :id_nota; ");
    q.SQL.Add("   commit; ");
    q.SQL.Add(" end; ");
    q.ParamByName(QStringLiteral("chave")).SetAsString(chave);
    q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id);
    q.ExecSQL();
}

// Resolves all the notes sharing the current row's receipt with a single query. False means the
// batch route did not apply or was declined, and nothing was changed; true means the batch was
// worked through, even if single notes failed.
bool TF_eDoc_Nativo::resolverLoteNFe(data::Query& Q_Notas)
{
    if (Q_Notas.Eof()) return false;
    const QString numeroRecibo = Q_Notas.FieldByName(QStringLiteral("NUMERO_RECIBO")).AsString().trimmed();
    if (numeroRecibo.isEmpty() || Q_Notas.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("P"))
        return false;
    data::Query lote(QStringLiteral("Data_Base"));
    // The analytic count repeats the total on each row, so the first row already tells how many
    // notes share the receipt without a second query.
    lote.SQL.SetText(QStringLiteral("SELECT count(1)over() qtde_nfe, numero_recibo, chave_acesso, id_nota_fiscal, situacao, "
                                    "arquivo_nfe, numero_documento FROM NORVA_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO "));
    lote.ParamByName(QStringLiteral("P_RECIBO")).SetAsString(numeroRecibo);
    lote.Open();
    const int quantidade = lote.IsEmpty() ? 0 : lote.FieldByName(QStringLiteral("QTDE_NFE")).AsInteger();
    // A receipt with a single note gains nothing from the batch route and is left to the query by
    // key.
    if (quantidade <= 1) return false;

    edoc_control::TRetornoRecibo recibo;
    try {
        recibo = edoc_control::LeRetornoRecibo(spdNFe_.ConsultarRecibo(numeroRecibo), quantidade);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Without the receipt's answer each note is asked on its own.
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        return false;
    }
    if (recibo.cStat != QLatin1String("104")) return false;
    // The question comes only after the receipt has answered with 104, so the user is not asked
    // about a batch that cannot be resolved yet.
    if (!confirma(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?")))
        return false;

    for (const TRetornoManager& protocolo : recibo.protNFe) {
        bool achou = false;
        // The loop advances only while there is no match, so the cursor stays on the matching
        // note. The field reads further down depend on that position.
        for (lote.First(); !lote.Eof() && !achou;) {
            // A protocol without a key must not match; otherwise it would be paired with a note
            // whose own key is still blank.
            achou = !protocolo.chaveAcesso.isEmpty() &&
                    lote.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed() == protocolo.chaveAcesso;
            if (!achou) lote.Next();
        }
        // Only notes that were in P when the batch was read are touched, so one already authorised
        // or cancelled is not overwritten by the receipt's answer.
        if (!achou || lote.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("P")) continue;
        const double id = lote.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
        const QString chave = lote.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
        const bool temXml = !lote.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString().isEmpty();
        // Each note has its own handler: an ordinary error is logged and the next protocol is
        // processed, while Abort ends the whole batch.
        try {
            // A duplicity is resolved by the note's own query.
            if (!resolverDuplicidadeNFe(id, chave, protocolo)) {
                TRetornoManager convertido, retorno;
                converterRetornoNFe(protocolo, convertido, id);
                // Set after the conversion, which starts by replacing the whole reply and would
                // wipe a number filled in earlier.
                convertido.numero_documento = lote.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
                resolverRetornoNFe(int(id), chave, retorno, convertido);
                guardarXmlDestinatario(id, chave, temXml);
            }
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        }
        exibirLog(QStringLiteral(" "), ui::clBlack);
    }
    return true;
}

bool TF_eDoc_Nativo::aguardaXmlNFe(const TNotaResolve& nota, const TRetornoManager& r)
{
    // Authorised or denied, its nfeProc not written: it waits for the next Resolve.
    const QString falhaXml = spdNFe_.UltimoErroXml();
    // One failed condition is enough to stop waiting. For example, a note in A with a write error
    // reported, no stored XML and no file for its key waits; if the file can be read after all, it
    // does not.
    if (falhaXml.isEmpty() || nota.temXml || (r.situacao != QLatin1String("A") && r.situacao != QLatin1String("G"))
        || !xmlDestinatario(spdNFe_, nota.chave).isEmpty())
        return false;
    exibirLog(falhaXml, ui::clRed);
    exibirLog(QStringLiteral("NFe ") + nota.numero + QStringLiteral(" continua em processamento até o XML ser gravado."), ui::clRed);
    return true;
}

void TF_eDoc_Nativo::nfeResolvida(const TNotaResolve& nota) { guardarXmlDestinatario(nota.id, nota.chave, nota.temXml); }

// ---- XML export ----

void TF_eDoc_Nativo::exportarXmlSelecionadas()
{
    QString pasta;
    if (!ui::dialogs().SelectFolder(QStringLiteral("Selecione a pasta"), pasta) || pasta.isEmpty()) return;
    RichProgresso->Clear();
    const TipoAba aba = tipoAba();
    // Tabs other than MDF-e and CT-e take their rows from selecionarNFe, which includes the NFS-e
    // tab.
    gerenciaExportacao(aba == TipoAba::MDFe ? *selecionarMDFe() : aba == TipoAba::CTe ? *selecionarCTe() : *selecionarNFe(), pasta);
    exibirLog(QStringLiteral(" "), ui::clGreen);
    exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, ui::clGreen);
}

void TF_eDoc_Nativo::gerenciaExportacao(data::Query& query, const QString& caminho)
{
    query.First();
    if (query.Eof()) return;
    if (tipoAba() == TipoAba::MDFe) {
        for (; !query.Eof(); query.Next())
            exportarXmlMDFe(query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString(), caminho,
                            query.FieldByName(QStringLiteral("ARQUIVO_MDFE")).AsString());
        return;
    }
    if (tipoAba() == TipoAba::CTe) {
        for (; !query.Eof(); query.Next())
            exportarXmlCTe(query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString(), caminho,
                           query.FieldByName(QStringLiteral("ARQUIVO_CTE")).AsString());
        return;
    }
    // The NFS-e tab needs one call per row, because exportarXmlNFe exports a single id there,
    // whereas for the NF-e it walks the selection itself.
    if (tipoAba() == TipoAba::NFSe) {
        for (; !query.Eof(); query.Next())
            exportarXmlNFe(query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString(), caminho,
                           query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        return;
    }
    // Every selected note is written by the first call.
    exportarXmlNFe(query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString(), caminho,
                   query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
}

void TF_eDoc_Nativo::gravarXmlExportado(const QString& pasta, const QString& chave, const QString& xml)
{
    // The text is checked before the path is built or a file opened, so content that
    // validaException rejects by raising leaves nothing in the folder.
    validaException(xml);
    grava(arquivoNaPasta(pasta, chave), xml.toUtf8());
}

void TF_eDoc_Nativo::verificaSelecaoExportacao(const QStringList& recusadas, bool vazia, const QString& recusa,
                                              const QString& nenhuma)
{
    // Refused notes are reported first, even if the selection is also empty. The text in recusa
    // needs a %1, which receives the list joined by commas, such as "101,102".
    if (!recusadas.isEmpty()) {
        ui::MessageDlg(recusa.arg(recusadas.join(QLatin1Char(','))), ui::MsgDlgType::Warning, ui::mbOK);
        // The user has already seen the reason, so Abort ends the operation; the handlers in this
        // code rethrow it without showing another box.
        throw data::Abort();
    }
    if (vazia) {
        ui::MessageDlg(nenhuma, ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
}

// Does not return normally: it shows the error, enables the buttons again and raises a DataError
// with the same text, so the calling export stops there.
void TF_eDoc_Nativo::falhaDeExportacao(const std::exception& e)
{
    const QString texto = QString::fromUtf8(e.what());
    ui::MessageDlg(QStringLiteral("Problemas ao exportar XML!\r") + texto, ui::MsgDlgType::Error, ui::mbOK);
    habilitarBotoes(true, true);
    throw data::DataError(texto);
}

void TF_eDoc_Nativo::exportarXmlGuardado(const QString& chave, const QString& pasta, const QString& xml)
{
    exibirLog(QStringLiteral("Recuperando XML"), ui::clBlack);
    try {
        gravarXmlExportado(pasta, chave.trimmed(), xml);
    } catch (const data::Abort&) {
        // Abort is caught ahead of the general handler so that a deliberate stop is not presented
        // as an export error.
        throw;
    } catch (const std::exception& e) {
        falhaDeExportacao(e);
    }
}

void TF_eDoc_Nativo::exportarXmlNFe(const QString& chave, const QString& pasta, double id)
{
    (void)chave;
    // The NFS-e's XML is the server's, with its own error box.
    if (tipoAba() == TipoAba::NFSe) {
        exportarXmlNFSe(id, pasta);
        return;
    }
    exibirLog(QStringLiteral("Recuperando XML"), ui::clBlack);
    try {
        // The rows come from the selection, not from the key passed in. The first failure ends the
        // loop, and files written for earlier notes stay in the folder.
        data::Query& notas = *selecionarNFe();
        for (notas.First(); !notas.Eof(); notas.Next()) {
            gravarXmlExportado(pasta, notas.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed(),
                               notas.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString());
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaDeExportacao(e);
    }
}

// "Integral" (0) and "Formulário" (1) of the printing bar.
void TF_eDoc_Nativo::cancelarImpressao(int pImprime)
{
    // Declared outside the try block, so the printing controls are enabled again on each way out:
    // a No, a finished cancellation, a logged error or an Abort.
    struct Reabilita {
        TF_eDoc_Nativo* f;
        ~Reabilita() { f->habilitaControlesImpressao(true, 0); }
    } reabilita{this};
    try {
        verificaSelecaoCancelamento(*selecionarNFe());
        if (ui::MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"), ui::MsgDlgType::Confirmation,
                           ui::mbYesNo) != ui::mrYes)
            return;
        data::Query& selecionadas = *selecionarNFe();
        bool confirmou = false;
        comDialogoCancelamento(
            &selecionadas, TabSheetRomaneio->TabVisible(),
            [&] {
                // Usable here because comDialogoCancelamento sets the member before it calls this
                // lambda.
                dialogoCancelamento->imprime = pImprime;
                // Answers left from an earlier cancellation are cleared, so a dialog closed
                // without confirming cannot be read as a yes.
                justificativaCancelamento.clear();
                confirmouCancelamento = false;
                habilitaControlesImpressao(false, 0);
                gerenciaCancelamento(selecionadas);
                confirmou = confirmouCancelamento;
            },
            &ui::application());
        if (confirmou && TabSheetNFe->isVisible()) {
            // Fifty pixels were the original font's two rows; ours need the group's own height.
            GroupCancelamento->setMaximumHeight(std::max(50, GroupCancelamento->sizeHint().height()));
            GroupCancelamento->show();
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The error ends here instead of going to the caller: the notes are marked as selected
        // again so the user can retry, and the message goes to the log.
        remarcarSelecionados(*selecionarNFe());
        exibirLog(QString(), ui::clBlack);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
