// "Imprime", "Preview" and "Exporta XML" of the document-server manager: the server prints the
// documents it can render on one of its printers, or hands the address of their PDF, which is
// fetched through the form's one HTTP client into the temporary folder and merged there; the
// XML of each document comes from the server into the folder the user picks. Notes received
// from suppliers take their own path when the manager was opened from the incoming invoice.

#include "U_eDoc.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QRegularExpression>
#include <QSaveFile>

namespace edoc_manager {

namespace {

using impressao::BotoesDesligados;
using impressao::kChaveConferencia;
using impressao::kChaveConferenciaManual;
using impressao::kNenhumSelecionado;

using impressao::agora;
using impressao::campo;
using impressao::cteImprimivel;
using impressao::inteiro;
using impressao::mdfeImprimivel;
using impressao::notaImprimivel;


}  // namespace

// Connects the four buttons. The handlers keep a pointer to this form, so the form must live as
// long as they can be called.
void TF_eDoc::ligarImpressaoEmail()
{
    btnImprime->OnClick = [this](QObject*) { imprimeFacade(); };
    btnPreview->OnClick = [this](QObject*) { previewFacade(); };
    btnExporta->OnClick = [this](QObject*) { exportarXmlFacade(); };
    btnReenvia->OnClick = ui::method(this, &TF_eDoc::btnReenviaClick);
}

// An empty name leaves the choice to the server's default printer: either use of the e-Doc printer
// is unticked, or the first entry of the box is selected. The name is read from the box itself,
// not from the stored preference as in impressoraTx2.
QString TF_eDoc::retornaImpressoraEdoc() const
{
    if (!CheckUtilizaImpressaoEdoc->Checked() || ComboBoxImpressoras->ItemIndex() == 0) return {};
    return ComboBoxImpressoras->Text();
}

// Takes two requests: the first returns the address of the PDF and not its content, the second
// downloads it. The first reply is validated before use, so that an error text is not taken for an
// address. The name becomes that of the temporary file, so it must differ between the documents of
// one run.
QString TF_eDoc::baixarPdfDocumento(const QString& requisicao, const QString& nome)
{
    const QString endereco = IdHTTP1.get(requisicao);
    IdHTTP1.validaException(endereco);
    return IdHTTP1.baixaPdf(endereco, nome, GetNomeDiretorioTemp());
}

// Builds the request whose reply is the address of a PDF. Only an NFS-e uses the number and
// series, together with the city from the parameters; the other types are identified by the key
// alone.
QString TF_eDoc::requisicaoPdf(TipoAba tipo, const QString& chave, const QString& numero, const QString& serie) const
{
    using edoc_control::TClienteManager;
    switch (tipo) {
    case TipoAba::NFSe:
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfse/imprime"),
                                        {{QStringLiteral("NomeCidade"), campo(Q_Parametros, "CIDADE")},
                                         {QStringLiteral("NumRPS"), numero},
                                         {QStringLiteral("SerieRPS"), serie},
                                         {QStringLiteral("ChaveNota"), chave},
                                         {QStringLiteral("url"), QStringLiteral("1")}});
    case TipoAba::CTe:
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                                        {{QStringLiteral("ChaveNota"), chave}, {QStringLiteral("url"), QStringLiteral("1")}});
    case TipoAba::MDFe:
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/mdfe/imprime"),
                                        {{QStringLiteral("ChaveNota"), chave}, {QStringLiteral("Url"), QStringLiteral("1")}});
    // NF-e leaves the switch and uses the return below it, which gives the method a result on
    // every path.
    case TipoAba::NFe:
        break;
    }
    return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                    {{QStringLiteral("ChaveNota"), chave},
                                     {QStringLiteral("url"), QStringLiteral("1")},
                                     {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
}

// Builds the request that makes the server print, where requisicaoPdf only asks for an address.
// The number and series matter just for NFS-e, so the CT-e and MDF-e callers leave them out.
QString TF_eDoc::requisicaoImpressora(TipoAba tipo, const QString& chave, const QString& numero, const QString& serie) const
{
    using edoc_control::TClienteManager;
    // The printer part shared by NFS-e, MDF-e and NF-e, appended after the fields that identify
    // the document. The printer name may be empty, see retornaImpressoraEdoc.
    const CamposImpressora impressora{{QStringLiteral("Impressora"), retornaImpressoraEdoc()},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                      {QStringLiteral("quantidade"), QStringLiteral("1")},
                                      {QStringLiteral("Url"), QStringLiteral("0")}};
    switch (tipo) {
    case TipoAba::NFSe:
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfse/imprime"),
                                        CamposImpressora{{QStringLiteral("NomeCidade"), campo(Q_Parametros, "CIDADE")},
                                                         {QStringLiteral("NumRPS"), numero},
                                                         {QStringLiteral("SerieRPS"), serie},
                                                         {QStringLiteral("ChaveNota"), chave}}
                                            + impressora);
    // Does not use the shared printer part: the name is sent empty and Url is 2, so the printer
    // picked on the form has no influence on a CT-e.
    case TipoAba::CTe:
        // The server prints the CT-e on its own printer.
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                                        {{QStringLiteral("ChaveNota"), chave},
                                         {QStringLiteral("Url"), QStringLiteral("2")},
                                         {QStringLiteral("Impressora"), QString()},
                                         {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                                         {QStringLiteral("quantidade"), QStringLiteral("1")}});
    case TipoAba::MDFe:
        return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/mdfe/imprime"),
                                        CamposImpressora{{QStringLiteral("ChaveNota"), chave}} + impressora);
    case TipoAba::NFe:
        break;
    }
    return TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                    CamposImpressora{{QStringLiteral("ChaveNota"), chave}} + impressora);
}

// Read from the [Impressao] section of eDocManager.ini in the host program's folder. Without the
// file or the entry the result is empty, which configurarUnidadeTributada takes as "no such
// installation".
QString TF_eDoc::instalacaoUnidadeTributada()
{
    const QSettings s(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini")),
                      QSettings::IniFormat);
    return s.value(QStringLiteral("Impressao/InstalacaoUnidadeTributada")).toString().trimmed();
}

// Tells the server whether to print the taxable unit. This is one setting for the whole run and
// not one per note, so it must be sent before the first document is requested. The notes are found
// through norva.clausula_in under key 1, which must already hold the selection; both callers run
// selecionarNFe first.
void TF_eDoc::configurarUnidadeTributada()
{
    data::Query q(QStringLiteral("Data_Base"));
    // Only the existence of a row matters. One item whose two units differ, say CX against UN, is
    // enough to switch the setting on for every selected note. An item where either unit is null
    // does not count, as SQL comparison with null is not true.
    q.SQL.Add(" SELECT distinct 1 ");
    q.SQL.Add("   FROM norva_nfe.nota_fiscal n");
    q.SQL.Add("   JOIN norva_nfe.item_nota i ON i.id_nota_fiscal = n.id_nota_fiscal");
    q.SQL.Add("  WHERE n.id_nota_fiscal IN (SELECT numero FROM norva.clausula_in WHERE chave = 1)");
    q.SQL.Add("   and i.unidade_medida <> i.unidade_tributavel");
    q.Open();
    const QString instalacao = instalacaoUnidadeTributada();
    // The installation name is tested for being empty first; otherwise a missing entry could match
    // an empty database name.
    const bool tributada = !q.IsEmpty() || (!instalacao.isEmpty() && U_NORVA::RetornaNomeBase().compare(instalacao, Qt::CaseInsensitive) == 0);
    // Sent with "0" as well as "1", because the setting stays on the server: leaving out the "0"
    // would let the value of an earlier run apply to this one.
    IdHTTP1.validaException(IdHTTP1.get(edoc_control::TClienteManager::caminho(
        QStringLiteral("/ManagerAPIWeb/nfe/modo"),
        {{QStringLiteral("ImprimirUnidadeTributada"), tributada ? QStringLiteral("1") : QStringLiteral("0")}})));
}

// ---- printing ----

void TF_eDoc::imprimeFacade()
{
    if (importada()) {
        // The same method serves printing, viewing and exporting of incoming notes and takes no
        // parameter for the action, so vTipo has to be set before the call.
        vTipo = QStringLiteral("Imprimir");
        gerenciarNotaDestinada(retornaImpressoraEdoc());
        return;
    }
    const TipoAba tipo = tipoAba();
    if (tipo == TipoAba::MDFe || tipo == TipoAba::CTe) {
        // Their errors reach the error form.
        BotoesDesligados botoes(*this);
        const bool mdfe = tipo == TipoAba::MDFe;
        data::Query& q = mdfe ? *selecionarMDFe() : *selecionarCTe();
        if (q.IsEmpty()) {
            ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        QStringList naoImpressos;
        bool impresso = false;
        for (q.First(); !q.Eof(); q.Next()) {
            if (!(mdfe ? mdfeImprimivel(q) : cteImprimivel(q))) {
                naoImpressos << campo(q, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO");
                continue;
            }
            // A refusal raises and ends the loop, so the documents after it are not requested and
            // the closing message is not shown. Notes behave differently further down, where a
            // refusal is recorded and the run goes on.
            IdHTTP1.validaException(IdHTTP1.get(requisicaoImpressora(tipo, campo(q, "CHAVE_ACESSO"))));
            impresso = true;
        }
        mensagemImpressao(naoImpressos, impresso);
        return;
    }
    // Empties the list of note ids left by an earlier run, since the loop below adds to it.
    // Without this, old notes would be mixed with the present selection.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    BotoesDesligados botoes(*this);
    try {
        data::Query& q = *selecionarNFe();
        if (q.IsEmpty()) {
            ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        // Runs after the selection and before the loop, as it needs the first and influences how
        // the second prints.
        configurarUnidadeTributada();
        q.First();
        // The options are taken once, with the query on its first row, and then hold for every
        // note of the run.
        const impressao::Opcoes op = impressao::opcoes(q);
        QStringList naoImpressos, recusados, arquivos;
        bool impresso = false;
        for (q.First(); !q.Eof(); q.Next()) {
            if (notaImprimivel(q)) {
                if (op.pdf) {
                    // In PDF mode the files are only collected here. An NFS-e file is named by its
                    // number, other notes by their access key.
                    arquivos << baixarPdfDocumento(
                        requisicaoPdf(tipo, campo(q, "CHAVE_ACESSO"), campo(q, "NUMERO_DOCUMENTO"), campo(q, "SERIE")),
                        campo(q, tipo == TipoAba::NFSe ? "NUMERO_DOCUMENTO" : "CHAVE_ACESSO"));
                } else {
                    // A refusal of the server (an unknown printer, a note it does not hold) is
                    // no print: said in red with the server's words, and the run goes on.
                    const QString resposta = IdHTTP1.get(
                        requisicaoImpressora(tipo, campo(q, "CHAVE_ACESSO"), campo(q, "NUMERO_DOCUMENTO"), campo(q, "SERIE")));
                    // erroManager hands the refusal back as a value instead of raising it, which
                    // is what lets the loop continue. When it carries no message of its own, the
                    // trimmed reply is shown in its place.
                    if (const auto erro = edoc_control::erroManager(resposta, IdHTTP1.Delimitador())) {
                        exibirLog(QStringLiteral("Documento ") + campo(q, "NUMERO_DOCUMENTO") + QStringLiteral(" não impresso: ") +
                                      (erro->mensagem.isEmpty() ? resposta.trimmed() : erro->mensagem),
                                  ui::clRed);
                        recusados << campo(q, "NUMERO_DOCUMENTO");
                    } else {
                        impresso = true;
                    }
                }
            } else if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) {
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                impresso = true;
            } else {
                naoImpressos << campo(q, "NUMERO_DOCUMENTO");
            }
        }
        // The collected PDFs are merged into one file with a time in its name and printed as a
        // single job. As this happens after the loop, a download that raises goes straight to the
        // catch block and none of the PDFs is printed.
        if (!arquivos.isEmpty()) {
            U_NORVA::ImprimeArquivo(U_NORVA::JuntaArquivosPDF(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
            impresso = true;
        }
        // The sentence about the other documents is added only if something was printed and no
        // note was left out as unprintable. Otherwise it would claim too much.
        if (!recusados.isEmpty())
            ui::MessageDlg(QStringLiteral("Os Documentos ") + recusados.join(QStringLiteral(", ")) +
                               QStringLiteral(" não foram impressos! Verifique a mensagem em vermelho no campo Progresso!") +
                               (impresso && naoImpressos.isEmpty() ? QStringLiteral("\nOS outros Documentos Selecionados foram impressos!")
                                                                   : QString()),
                           ui::MsgDlgType::Error, ui::mbOK);
        // The general message is dropped in one case: there were refusals and no unprintable
        // notes, so the box above has said everything. With refusals [12] and nothing unprintable
        // one box appears; with refusals [12] and unprintable [15] both do; without refusals only
        // this one.
        if (recusados.isEmpty() || !naoImpressos.isEmpty()) mensagemImpressao(naoImpressos, impresso);
        // A cancelled note is printed here from the database with the "Cancelado" stamp.
        q.Last();
        if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) imprimeConferenciaCancelada(QString());
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Said in red: a print that did not happen is never taken for one that did.
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// ---- preview ----

void TF_eDoc::previewFacade()
{
    // One handler for all document types: any error but an Abort ends as a red line in the
    // progress box. previewNFe has a handler of its own inside this one, because it still has work
    // to do after a failed download.
    try {
        if (importada()) {
            vTipo = QStringLiteral("Visualizar");
            gerenciarNotaDestinada(retornaImpressoraEdoc());
            return;
        }
        const TipoAba tipo = tipoAba();
        if (tipo == TipoAba::CTe)
            previewCTe();
        else if (tipo == TipoAba::MDFe)
            previewMDFe();
        else
            previewNFe();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Splits the selection in two. Notes the server can render are downloaded, merged and opened as
// one PDF; the ids of the others are gathered for the preview from the database. A mixed selection
// therefore opens both.
void TF_eDoc::previewNFe()
{
    // Cleared before the loop fills it, so that the database preview does not show notes of an
    // earlier run.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarNFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const bool nfse = tipoAba() == TipoAba::NFSe;
    QStringList danfes;
    bool conferencia = false;
    // This block ends before the database preview. If a download fails, the error is logged and
    // the notes already gathered for that preview are still shown.
    try {
        configurarUnidadeTributada();
        exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), ui::clBlack);
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                // Passed on by id through the shared list and not downloaded; the flag remembers
                // that there is at least one.
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                conferencia = true;
                continue;
            }
            exibirLog((nfse ? QStringLiteral("Realizando download da NFS-e ") : QStringLiteral("Realizando download da NF-e ")) +
                          campo(q, "NUMERO_DOCUMENTO") + QStringLiteral(" ..."),
                      ui::clBlack);
            danfes << baixarPdfDocumento(requisicaoPdf(nfse ? TipoAba::NFSe : TipoAba::NFe, campo(q, "CHAVE_ACESSO"),
                                                       campo(q, "NUMERO_DOCUMENTO"), campo(q, "SERIE")),
                                         campo(q, nfse ? "NUMERO_DOCUMENTO" : "CHAVE_ACESSO"));
            // Lets the progress lines appear between downloads, which otherwise keep the window
            // busy. It also lets clicks through, so the buttons have to stay off during the loop.
            ui::application().ProcessMessages();
        }
        // The list is empty when every selected note goes to the database preview; there is then
        // nothing to merge or open.
        if (!danfes.isEmpty()) {
            exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::clBlack);
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(danfes, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    // The notes the server cannot render yet are shown from the database.
    if (conferencia) previewConferenciaNFe(q);
}

// ---- XML export ----

void TF_eDoc::exportarXmlFacade()
{
    // Works in two stages, each with its own error handling: first check and confirm, then export.
    // The type is read once, so both stages select the same kind of document.
    const TipoAba tipo = tipoAba();
    try {
        if (importada()) {
            vTipo = QStringLiteral("Exportar");
            gerenciarNotaDestinada(retornaImpressoraEdoc());
            return;
        }
        data::Query& q = tipo == TipoAba::MDFe ? *selecionarMDFe() : tipo == TipoAba::CTe ? *selecionarCTe() : *selecionarNFe();
        // Necessary, as verificaSelecaoExportaXml starts at the current row: for CT-e and MDF-e,
        // rows before the cursor would be neither checked nor counted.
        q.First();
        verificaSelecaoExportaXml(q, tipo);
        if (ui::MessageDlg(QStringLiteral("Deseja realmente Exportar o XML?"), ui::MsgDlgType::Confirmation,
                           ui::mbYes | ui::mbNo) != ui::mrYes)
            return;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
        return;
    }
    BotoesDesligados botoes(*this);
    QString pasta;
    // Cancelling the dialog, or getting an empty path from it, ends the export before the progress
    // text is cleared and before anything is requested.
    if (!ui::dialogs().SelectFolder(QStringLiteral("Selecione a pasta"), pasta) || pasta.isEmpty()) return;
    RichProgresso->Clear();
    try {
        data::Query& q = tipo == TipoAba::MDFe ? *selecionarMDFe() : tipo == TipoAba::CTe ? *selecionarCTe() : *selecionarNFe();
        // The first document that fails raises, so the success line below appears only when all
        // were written. Files exported before the failure stay in the folder.
        gerenciaExportacao(q, pasta);
        exibirLog(QString(), ui::clGreen);
        exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, ui::clGreen);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Notes use the check of the base class. CT-e and MDF-e are checked here, with 'E' accepted as a
// third situation for an MDF-e. The query must stand on its first row, and it is left at the end.
// A refusal shows its reason and raises Abort, which the facade passes on without logging.
void TF_eDoc::verificaSelecaoExportaXml(data::DataSet& q, TipoAba tipo)
{
    if (tipo == TipoAba::NFe || tipo == TipoAba::NFSe) {
        TF_eDoc_Gerenciador::verificaSelecaoExportaXml(q);
        return;
    }
    const bool mdfe = tipo == TipoAba::MDFe;
    int linhas = 0;
    QStringList recusadas;
    // No rewind here: the loop relies on the First() made by the caller.
    for (; !q.Eof(); q.Next()) {
        ++linhas;
        const QString s = campo(q, mdfe ? "SITUACAO_MDFE" : "SITUACAO").left(1);
        const bool aceita = s == QLatin1String("A") || s == QLatin1String("C") || (mdfe && s == QLatin1String("E"));
        if (!aceita) recusadas << campo(q, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO");
    }
    const QString nome = mdfe ? QStringLiteral("MDFe") : QStringLiteral("CTe");
    if (!recusadas.isEmpty()) {
        // The second arg call binds only to the last literal, so the joined numbers are never
        // searched for place markers. For an MDF-e that part reads "XML de MDFes Autorizados,
        // Cancelados ou Encerrados!"; for a CT-e the closing words are left out.
        ui::MessageDlg(QStringLiteral("O(s) %1(s) ").arg(nome.toLower()) + recusadas.join(QLatin1Char(',')) +
                           QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de %1s "
                                          "Autorizados, Cancelados%2! ")
                               .arg(nome, mdfe ? QStringLiteral(" ou Encerrados") : QString()),
                       ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    // Reached with an empty list of refusals, which is also what an empty selection gives; the row
    // count separates the two.
    if (linhas == 0) {
        ui::MessageDlg(QStringLiteral("Atenção! Selecione um %1 para prosseguir! ").arg(nome), ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
}

// Rewinds the query itself, so it does not matter where the check left the cursor. NFS-e takes the
// last branch together with NF-e and is separated in exportarXmlNFe, which is why that call also
// receives the note's id.
void TF_eDoc::gerenciaExportacao(data::Query& query, const QString& caminho)
{
    const TipoAba tipo = tipoAba();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString chave = campo(query, "CHAVE_ACESSO");
        if (tipo == TipoAba::MDFe)
            exportarXmlMDFe(chave, caminho);
        else if (tipo == TipoAba::CTe)
            exportarXmlCTe(chave, caminho);
        else
            exportarXmlNFe(chave, caminho, query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    }
}

// Common end of the three exports: fetch, validate, write. A failure is shown in a box, the
// buttons are turned on, and the same text is raised as DataError, which stops the loop in
// gerenciaExportacao and is logged in red by the facade.
void TF_eDoc::gravarXmlExportado(const QString& pedido, const QString& chave, const QString& pasta)
{
    try {
        exibirLog(QStringLiteral("Recuperando XML"), ui::clBlack);
        const QString xml = IdHTTP1.get(pedido);
        // Must precede the writing, or an error text from the server would be saved as if it were
        // the document's XML.
        IdHTTP1.validaException(xml);
        // Named by the key (digits only): the file stays in the folder the user chose.
        const QString arquivo = edoc_control::arquivoDaChave(chave, QStringLiteral(".xml"), pasta);
        // QSaveFile writes to a temporary file and replaces the target only on commit. A write
        // that fails halfway leaves an earlier export of the same key intact.
        QSaveFile f(arquivo);
        // Converted once so that the length compared below is in bytes. The length of the string
        // would not do: "ç" is one character but two bytes in UTF-8.
        const QByteArray dados = xml.toUtf8();
        // The order matters: commit is reached only if the file opened and every byte was
        // accepted. Commit can fail as well, so its result counts too.
        if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
            throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + QString::fromUtf8(e.what());
        ui::MessageDlg(texto, ui::MsgDlgType::Error, ui::mbOK);
        habilitarBotoes(true, false);
        throw data::DataError(texto);
    }
}

void TF_eDoc::exportarXmlNFe(const QString& chave, const QString& pasta, double id_nota_fiscal)
{
    // An NFS-e is exported by the note's id, not by its key, so it leaves before the request below
    // is built.
    if (tipoAba() == TipoAba::NFSe) {
        exportarXmlNFSe(id_nota_fiscal, pasta);
        return;
    }
    // The key serves twice, as the search value of the request and as the name of the file.
    gravarXmlExportado(edoc_control::TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/xml"),
                                                              {{QStringLiteral("ChaveNota"), chave}}),
                       chave, pasta);
}

void TF_eDoc::exportarXmlCTe(const QString& chave, const QString& pasta)
{
    // The group and the CNPJ of the request come from this query, so it is opened if nobody has
    // done so yet. The NF-e and MDF-e exports send only the key and do not need it.
    if (!Q_Parametros.Active()) Q_Parametros.Open();
    gravarXmlExportado(edoc_control::TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/cte/xml"),
                                                              {{QStringLiteral("Grupo"), campo(Q_Parametros, "EDOC_GRUPO")},
                                                               {QStringLiteral("CNPJ"), campo(Q_Parametros, "CNPJ")},
                                                               {QStringLiteral("chavenota"), chave}}),
                       chave, pasta);
}

void TF_eDoc::exportarXmlMDFe(const QString& chave, const QString& pasta)
{
    // The key alone identifies the document here; validation, file name and error handling are
    // those of gravarXmlExportado.
    gravarXmlExportado(edoc_control::TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/mdfe/xml"),
                                                              {{QStringLiteral("ChaveNota"), chave}}),
                       chave, pasta);
}

}  // namespace edoc_manager
