// "Imprime" and "Preview" of the manager: the DANFE (DANFCE for an NFC-e) of every ticked
// note that can be printed, through the fiscal component; NFS-e and received documents as
// PDF from the document-manager server; the conference report of the notes that cannot.
// Failures reach the application's error form: the user always learns why nothing came out.

#include "U_eDoc_Nativo.h"
#include "U_eDoc_Gerenciador_Impressao.h"
#include "platform/files/PastaTrabalho.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/Devices.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace edoc_manager {
namespace {

namespace report = platform::report;

using impressao::BotoesDesligados;
using impressao::kChaveConferencia;
using impressao::kChaveConferenciaManual;
using impressao::kNenhumSelecionado;

using impressao::agora;
using impressao::campo;
using impressao::cteImprimivel;
using impressao::mdfeImprimivel;
using impressao::notaImprimivel;
using impressao::opcoes;
using impressao::Opcoes;

// An access key fit to name a file: 44 digits.
bool chaveValida(const QString& chave)
{
    // The pattern is built once, on the first call, and reused after that. In Qt's default mode \d
    // matches ASCII digits alone, and the anchors refuse a longer text that merely contains 44
    // digits.
    static const QRegularExpression digitos44(QStringLiteral("^\\d{44}$"));
    return digitos44.match(chave).hasMatch();
}

// The document's PDF named by its access key (44 digits only), in the module's private
// folder: never a file of the shared temporary folder.
QString pdfComChave(data::DataSet& q, const std::function<void(const QString&)>& exporta)
{
    // The key is checked before exporta runs, so a key of 43 digits, or an empty one, throws with
    // nothing exported. The exception leaves through pdfDaNota, pdfDacte or pdfDamdfe, and it ends
    // a loop that is collecting several documents.
    const QString chave = campo(q, "CHAVE_ACESSO");
    if (!chaveValida(chave))
        throw data::DataError(QStringLiteral("O documento não tem chave de acesso válida: %1").arg(chave));
    const QString trabalho = platform::files::ArquivoTrabalho(chave + QStringLiteral(".pdf"));
    // The callback has to write the file at exactly this path: ProtegeArquivo works on it next,
    // and the caller receives the same path to merge or open.
    exporta(trabalho);
    platform::files::ProtegeArquivo(trabalho);
    return trabalho;
}


}  // namespace

void TF_eDoc_Nativo::ligarImpressao()
{
    btnImprime->OnClick = ui::method(this, &TF_eDoc_Nativo::btnImprimeClick);
    btnPreview->OnClick = ui::method(this, &TF_eDoc_Nativo::btnPreviewClick);

    criarConferencias();

    // The selected notes with their company's print options, for the NFS-e preview.
    Q_NFSeSelecionada.DatabaseName = QStringLiteral("Data_Base");
    Q_NFSeSelecionada.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO,");
    Q_NFSeSelecionada.SQL.Add("       N.FORMA_EMISSAO, N.CODIGO_EMPRESA, N.SEQUENCIAL_TITULO_RECEBER,");
    // NVL turns a missing option into 0. That covers a null column and also a company with no
    // PARAMETROS row, whose notes the LEFT JOIN keeps in the result.
    Q_NFSeSelecionada.SQL.Add("       NVL(P.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF, NVL(P.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA");
    Q_NFSeSelecionada.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_NFSeSelecionada.SQL.Add("  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    // The ids come from CLAUSULA_IN under key 1, not from a parameter, so the selection must be
    // stored there before this query opens. That is why previewNFSe calls selecionarNFe first and
    // then closes and reopens this query.
    Q_NFSeSelecionada.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    Q_NFSeSelecionada.SQL.Add(" ORDER BY N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO");
}

void TF_eDoc_Nativo::btnImprimeClick(QObject*) { imprimeFacade(); }
void TF_eDoc_Nativo::btnPreviewClick(QObject*) { previewFacade(); }

namespace {

// The printable note's PDF: the NFS-e from the server, else the DANFE (DANFCE) exported.
// With `pastaDestinatario` a note without its stored XML takes the one the component left in
// its recipient folder, which is then stored on the note.
QString pdfDaNota(TF_eDoc_Nativo& f, data::DataSet& q, bool nfse, bool pastaDestinatario = false)
{
    const QString numero = campo(q, "NUMERO_DOCUMENTO");
    const QString chave = campo(q, "CHAVE_ACESSO");
    if (nfse) {
        // The city goes out empty when the parameters query is closed or has no CIDADE field; the
        // request is still made.
        const QString cidade = f.Q_Parametros.Active() && f.Q_Parametros.FindField(QStringLiteral("CIDADE"))
                                   ? f.Q_Parametros.FieldByName(QStringLiteral("CIDADE")).AsString()
                                   : QString();
        // With url=1 the reply is used as the address of the PDF. The values are percent-encoded
        // so that a character such as & cannot split the query string. All four go into one arg
        // call, which fills the markers in a single pass: a series "A/B" becomes "A%2FB", and with
        // chained arg calls its %2 would be taken for a marker.
        const QString endereco = f.getManager(
            QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=%1&NumRPS=%2&SerieRPS=%3&ChaveNota=%4&url=1")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(cidade)), QString::fromLatin1(QUrl::toPercentEncoding(numero)),
                     QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "SERIE"))),
                     QString::fromLatin1(QUrl::toPercentEncoding(chave))));
        // The reply goes through validaException before it is used as an address, because the
        // server can answer with an error text in its place.
        f.validaException(endereco);
        return f.IdHTTP1.baixaPdf(endereco, numero, TF_eDoc_Nativo::GetNomeDiretorioTemp());
    }
    QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
    // The fallback needs three things: a blank stored XML, a caller that asked for it (previewNFe
    // does, imprimeFacade does not) and a 44-digit key to look the file up by.
    if (xml.trimmed().isEmpty() && pastaDestinatario && chaveValida(chave)) {
        const QStringList linhas = TF_eDoc_Nativo::xmlDestinatario(f.spdNFe(), chave);
        if (!linhas.isEmpty()) {
            // The lines are stored on the note, so the next print or preview finds ARQUIVO_NFE
            // filled. The open query still holds the old blank value, hence the local xml is set
            // as well.
            f.gravarXmlNFe(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger(), linhas);
            xml = linhas.join(QStringLiteral("\r\n"));
        }
    }
    // One note without XML stops the caller's whole loop, not just its own turn: this exception is
    // not caught per note.
    if (xml.trimmed().isEmpty())
        throw data::DataError(QStringLiteral("A nota %1 não tem o XML autorizado gravado.").arg(numero));
    // The lambda captures by reference, which holds because pdfComChave calls it before returning
    // and does not keep it.
    return pdfComChave(q, [&](const QString& pdf) {
        // The DANFCE needs both the flag and an existing NFC-e component; if either is missing the
        // note goes out as a DANFE through spdNFe.
        if (f.FIs_NFCe && f.spdNFCe)
            f.spdNFCe->ExportarDanfce(QStringLiteral("1"), xml, pdf, 1,
                                      f.spdNFCe->DiretorioTemplates + QStringLiteral("Danfce/retrato.rtm"));
        else
            f.spdNFe().ExportarDanfe(QStringLiteral("1"), xml, 0, pdf, 1, f.Caminho_RTM);
    });
}

}  // namespace

// Prints each CT-e or MDF-e straight from its stored XML to FNomeImpressora, one job per document.
// A refused document does not stop the others: its number is kept for the closing message. An
// exception from the component does stop the loop, and the documents before it have already been
// sent to the printer.
void TF_eDoc_Nativo::imprimeCTeMDFe()
{
    // The guard lives until the function ends, so its destructor also runs on the early return and
    // when the component throws.
    BotoesDesligados botoes(*this);
    const bool mdfe = tipoAba() == TipoAba::MDFe;
    data::Query& q = mdfe ? *selecionarMDFe() : *selecionarCTe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList naoImpressos;
    int impressos = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!(mdfe ? mdfeImprimivel(q) : cteImprimivel(q))) {
            // The number column differs between the two queries: NUMERO_MDFE for a manifest,
            // NUMERO_DOCUMENTO for a CT-e.
            naoImpressos << campo(q, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO");
            continue;
        }
        if (mdfe)
            spdMDFe().ImprimirMDFe(q.FieldByName(QStringLiteral("ARQUIVO_MDFE")).AsString(), {}, FNomeImpressora);
        else
            spdCTe().ImprimirDACTE(q.FieldByName(QStringLiteral("ARQUIVO_CTE")).AsString(), {}, FNomeImpressora);
        ++impressos;
    }
    mensagemImpressao(naoImpressos, impressos);
}

QString TF_eDoc_Nativo::pdfDacte(data::DataSet& q)
{
    // Exports the DACTE through pdfComChave, so a CT-e without a 44-digit key throws before the
    // component is called.
    return pdfComChave(q, [this, &q](const QString& pdf) {
        spdCTe().ExportarDACTEParaPDF(q.FieldByName(QStringLiteral("ARQUIVO_CTE")).AsString(), {}, 1, pdf);
    });
}

QString TF_eDoc_Nativo::pdfDamdfe(data::DataSet& q)
{
    // The same route as pdfDacte for the manifest: the key is checked first, then the stored
    // ARQUIVO_MDFE is exported under the key's name.
    return pdfComChave(q, [this, &q](const QString& pdf) {
        spdMDFe().ExportarMDFe(q.FieldByName(QStringLiteral("ARQUIVO_MDFE")).AsString(), pdf);
    });
}

// Sends received documents, MDF-e and CT-e to their own routines, then prints notes in one of two
// ways. With op.pdf every note becomes a PDF and the merged file is printed once; otherwise each
// note is its own print job. There is no handler here, so a failure goes on to the caller.
void TF_eDoc_Nativo::imprimeFacade()
{
    if (importada()) {
        vTipo = QStringLiteral("Imprimir");
        gerenciarNotaDestinada(QString());
        return;
    }
    if (tipoAba() == TipoAba::MDFe || tipoAba() == TipoAba::CTe) {
        imprimeCTeMDFe();
        return;
    }
    BotoesDesligados botoes(*this);
    // The conference list outlives a single run, so it is emptied before this run adds its own
    // ids.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    data::Query& q = *selecionarNFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const bool nfse = tipoAba() == TipoAba::NFSe;
    q.First();
    // The options are taken with the query on its first row and hold for the whole selection; they
    // are not read again for each note.
    const Opcoes op = opcoes(q);
    QStringList naoImpressos;
    int impressos = 0;
    if (op.pdf) {
        QStringList arquivos;
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                continue;
            }
            // Nothing is printed until the loop has finished, so a note that fails here leaves no
            // partial print. In the direct route below, the notes before a failure are already
            // printed.
            arquivos << pdfDaNota(*this, q, nfse);
        }
        if (!arquivos.isEmpty()) {
            // With three notes of which one is refused, two files are merged, impressos becomes 2
            // and the third note's id waits in the conference list. An empty list skips the merge.
            U_NORVA::ImprimeArquivo(U_NORVA::JuntaArquivosPDF(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
            impressos = int(arquivos.size());
        }
    } else {
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                // A refused note that is cancelled counts as printed when the company uses the
                // cancelled banner, since the conference report stands in for it. For one
                // printable note, one such cancelled note and one refused for another reason,
                // impressos ends at 2 and naoImpressos holds one number.
                if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) {
                    U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                    ++impressos;
                } else {
                    naoImpressos << campo(q, "NUMERO_DOCUMENTO");
                }
                continue;
            }
            if (nfse) {
                // Here the server prints by itself: Url=0 and ModoImpressao=Impressora ask for no
                // PDF address, and the printer name is sent empty. The reply only matters to
                // validaException.
                validaException(getManager(
                    QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=%1&NumRPS=%2&SerieRPS=%3&ChaveNota=%4&Impressora=%5"
                                   "&ModoImpressao=Impressora&quantidade=1&Url=0")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(Q_Parametros.FindField(QStringLiteral("CIDADE"))
                                                                             ? Q_Parametros.FieldByName(QStringLiteral("CIDADE")).AsString()
                                                                             : QString())),
                             QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "NUMERO_DOCUMENTO"))),
                             QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "SERIE"))),
                             QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "CHAVE_ACESSO"))), QString())));
            } else {
                const QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
                if (FIs_NFCe && spdNFCe)
                    spdNFCe->ImprimirDanfce(QStringLiteral("1"), xml, FNomeImpressora);
                else
                    spdNFe().ImprimirDanfe(QStringLiteral("1"), xml, FNomeImpressora);
            }
            ++impressos;
        }
    }
    mensagemImpressao(naoImpressos, impressos);
    // A cancelled note printed as the conference report with the "Cancelado" title.
    q.Last();
    if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) imprimeConferenciaCancelada(FNomeImpressora);
}

// A document that fails ends the downloads, not the preview: the user sees why, and the
// conference report of the documents not authorised still follows.
void TF_eDoc_Nativo::falhaDownloads(const std::exception& e)
{
    // The PDFs collected before the failure are dropped, so they are neither merged nor opened.
    // The function returns normally, which lets the caller go on to the conference report.
    sDanfes.clear();
    ui::application().HandleException(e);
}

void TF_eDoc_Nativo::previewFacade()
{
    if (importada()) {
        vTipo = QStringLiteral("Visualizar");
        gerenciarNotaDestinada(QString());
        return;
    }
    if (tipoAba() == TipoAba::MDFe)
        previewMDFe();
    else if (tipoAba() == TipoAba::CTe)
        previewCTe();
    else if (tipoAba() == TipoAba::NFSe)
        previewNFSe();
    else
        previewNFe();
}

// Works in two stages: the PDFs are collected, merged and opened inside the try, then the
// conference report is shown for the ids set aside on the way. A failure in the first stage still
// reaches the second.
void TF_eDoc_Nativo::previewNFSe()
{
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    try {
        // This guard ends with the try block, before the handler shows the error. The report
        // further down takes a guard of its own.
        BotoesDesligados botoes(*this);
        // The returned query is ignored: the call is made for the selection it stores, which
        // Q_NFSeSelecionada then reads with the print options joined.
        selecionarNFe();
        data::Query& q = Q_NFSeSelecionada;
        q.Close();
        q.Open();
        if (q.IsEmpty()) {
            ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        sDanfes.clear();
        const bool abaNFSe = PageControl1->ActivePage() == TabSheetNFSe && TabSheetNFSe->TabVisible();
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                continue;
            }
            if (abaNFSe) {
                sDanfes << pdfDaNota(*this, q, true);
            } else {
                const QString endereco = getManager(QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=%1&url=1&ModoImpressao=PDF")
                                                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "CHAVE_ACESSO")))));
                validaException(endereco);
                sDanfes << IdHTTP1.baixaPdf(endereco, campo(q, "NUMERO_DOCUMENTO"), GetNomeDiretorioTemp());
            }
            // Pending events run between two downloads, so other handlers can execute while this
            // loop is still in the middle of Q_NFSeSelecionada and sDanfes.
            ui::application().ProcessMessages();
        }
        if (!sDanfes.isEmpty())
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(sDanfes, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
        sDanfes.clear();
    } catch (const std::exception& e) {
        falhaDownloads(e);
        // The code below reads a row of this query, so a failure that left it closed ends the
        // preview here.
        if (!Q_NFSeSelecionada.Active()) return;
    }
    // Closed and opened again so that it reads the ids this run has just inserted, not an earlier
    // result.
    Q_DanfeConferenciaNFSe.Close();
    Q_DanfeConferenciaNFSe.Open();
    if (Q_DanfeConferenciaNFSe.IsEmpty()) return;
    Q_NFSeSelecionada.First();
    // Only the first row of each query is looked at. With the banner option at 0 and a first
    // conference row in situation "C" the user gets the warning and no report; with the option at
    // 1 the same row goes on to the report.
    if (Q_NFSeSelecionada.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA")).AsInteger() == 0 &&
        campo(Q_DanfeConferenciaNFSe, "SITUACAO") == QLatin1String("C")) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    BotoesDesligados botoes(*this);
    framework::VisualizaRelatorio(*RelatorioNFSe);
}

void TF_eDoc_Nativo::previewNFe()
{
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    // Stays null when selecionarNFe itself throws, and then there is no selection to report on.
    // Once set, it lets the conference run after the try even if a download failed.
    data::Query* sel = nullptr;
    try {
        BotoesDesligados botoes(*this);
        data::Query& q = *selecionarNFe();
        sel = &q;
        if (q.IsEmpty()) {
            ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        sDanfes.clear();
        exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), ui::clBlack);
        const bool nfse = tipoAba() == TipoAba::NFSe;
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                continue;
            }
            exibirLog((nfse ? QStringLiteral("Realizando download da NFS-e ") : QStringLiteral("Realizando download da NF-e ")) +
                          campo(q, "NUMERO_DOCUMENTO") + QStringLiteral(" ..."),
                      ui::clBlack);
            // The last argument lets a note without stored XML use the file in the component's
            // recipient folder. A note that has neither throws, and the handler below ends the
            // downloads.
            sDanfes << pdfDaNota(*this, q, nfse, true);
            ui::application().ProcessMessages();
        }
        if (!sDanfes.isEmpty()) {
            exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::clGreen);
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(sDanfes, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
        }
        sDanfes.clear();
    } catch (const std::exception& e) {
        falhaDownloads(e);
    }
    if (sel) previewConferenciaNFe(*sel);
}

}  // namespace edoc_manager
