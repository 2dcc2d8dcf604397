// "Imprime" and "Preview" of the manager: the DANFE (DANFCE for an NFC-e) of every ticked
// note that can be printed, through the fiscal component; NFS-e and received documents as
// PDF from the document-manager server; the conference report of the notes that cannot.
// Failures reach the application's error form: the user always learns why nothing came out.

#include "edoc_manager/U_eDoc_Nativo.h"
#include "edoc_manager/U_eDoc_Gerenciador_Impressao.h"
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

// Kept as a UTF-8 literal, so each use goes through QString::fromUtf8 before it reaches a dialog.
// Both the print and the preview paths show it when the selection query comes back empty.
const char* const kNenhumSelecionado = "Nenhum Documento Selecionado para ser Impresso!";
// The notes of the conference report.
constexpr int kChaveConferencia = 5;
// CT-e entered manually go under this key and the others under key 5, so that each group gets its
// own report in previewCTe. Key 5 is also written as a literal in the SQL of sqlConferenciaNota:
// change the constant and that text together.
constexpr int kChaveConferenciaManual = 25;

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
    // Static, so the pattern is compiled once and reused for each document. A key of 43 digits, or
    // one with spaces or punctuation between its digits, does not match.
    static const QRegularExpression digitos44(QStringLiteral("^\\d{44}$"));
    return digitos44.match(chave).hasMatch();
}

// The document's PDF in the temporary folder named by its access key (44 digits only): made
// in the private folder, then put there for the user.
QString pdfComChave(data::DataSet& q, const std::function<void(const QString&)>& exporta)
{
    // The key becomes part of a file name, so it is checked before a path is built from it. A bad
    // key throws, which ends the caller's loop at that document.
    const QString chave = campo(q, "CHAVE_ACESSO");
    if (!chaveValida(chave))
        throw data::DataError(QStringLiteral("O documento não tem chave de acesso válida: %1").arg(chave));
    // The export callback writes to the private path, and publishing comes only after it has
    // returned. If the export throws, nothing is put in the user's temporary folder. The caller
    // gets the published path, not the private one.
    const QString trabalho = platform::files::ArquivoTrabalho(chave + QStringLiteral(".pdf"));
    exporta(trabalho);
    return platform::files::PublicaNoTemporario(trabalho, chave + QStringLiteral(".pdf"));
}

// The buttons off during the action and on again however it ends.
class BotoesDesligados {
public:
    // Declare it as a local at the top of the action: the destructor then runs on an early return
    // and on an exception as well as at the normal end. It holds a reference, so the form must
    // outlive it.
    explicit BotoesDesligados(TF_eDoc_Nativo& f) : f_(f) { f_.habilitarBotoes(false, false); }
    ~BotoesDesligados() { f_.habilitarBotoes(true, false); }

private:
    TF_eDoc_Nativo& f_;
};

// Starts from the default ReportFont and changes only size and weight, so the typeface is the same
// across the report.
report::ReportFont fonte(double pt, bool negrito = false)
{
    report::ReportFont f;
    f.pointSize = pt;
    f.bold = negrito;
    return f;
}

}  // namespace

namespace {

// The notes under key 5 with their issuer and items, one row per item.
void sqlConferenciaNota(data::Query& q)
{
    // Lines are appended to q.SQL, so call this once per query. The LEFT JOIN keeps a note without
    // items: it gives one row whose item columns are null, and the note still gets its page. A
    // note whose company is not in EMPRESA gives no row.
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.SITUACAO,");
    q.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA,");
    q.SQL.Add("       E.RAZAO_SOCIAL EMITENTE, E.CGC CNPJ_EMITENTE, N.NOME_DEST, N.CNPJ_CPF_DEST, N.VALOR_TOTAL,");
    q.SQL.Add("       I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, I.UNIDADE_MEDIDA, I.QUANTIDADE,");
    q.SQL.Add("       I.VALOR_UNITARIO, I.TOTAL_ITEM");
    q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    q.SQL.Add("  LEFT JOIN NORVA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 5)");
    // The report starts a new group whenever ID_NOTA_FISCAL changes, so the rows of one note must
    // stay together. Two notes may share a number, for instance in different series; the id as
    // second sort key keeps their items from mixing.
    q.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL, I.NUMERO_ITEM");
}

// One column of the items table: position and width in report units, heading, dataset field and
// display format. An empty format leaves the value as it is and the column left-aligned.
struct ColunaItem {
    double x, w;
    const char *titulo, *campo, *formato;
};

// The wording of a conference report: goods (DANFE) or services (NFS-e).
struct LayoutConferencia {
    // The strings are UTF-8 and are converted when the report is built. The field names in colunas
    // must exist in the query of sqlConferenciaNota, which feeds both layouts.
    const char* titulo;
    const char* emitente;
    const char* destinatario;
    std::vector<ColunaItem> colunas;
};

// Each column starts one unit after the end of the one before: CÓDIGO covers 9 to 31 and DESCRIÇÃO
// starts at 32. The last ends at 173 + 17 = 190, the width of the line drawn under the headings.
// Keep this when changing a width.
const LayoutConferencia kLayoutNFe{"Conferência de NF-e", "EMITENTE", "DESTINATÁRIO / REMETENTE",
                                   {{0, 8, "ITEM", "NUMERO_ITEM", "0"},
                                    {9, 22, "CÓDIGO", "CODIGO_PRODUTO", ""},
                                    {32, 68, "DESCRIÇÃO", "DESCRICAO", ""},
                                    {101, 16, "NCM", "NCM", ""},
                                    {118, 10, "CFOP", "CFOP", "0"},
                                    {129, 8, "UN", "UNIDADE_MEDIDA", ""},
                                    {138, 17, "QUANT.", "QUANTIDADE", "#,0.0000"},
                                    {156, 16, "V. UNIT.", "VALOR_UNITARIO", "#,0.00"},
                                    {173, 17, "V. TOTAL", "TOTAL_ITEM", "#,0.00"}}};
// Services show no NCM or CFOP, so the description takes their room: 68 + 1 + 16 + 1 + 10 = 96
// units, which leaves the columns from UN onwards where the goods layout has them.
const LayoutConferencia kLayoutNFSe{"Conferência de NFS-e", "PRESTADOR DE SERVIÇOS", "TOMADOR DE SERVIÇOS",
                                    {{0, 8, "ITEM", "NUMERO_ITEM", "0"},
                                     {9, 22, "CÓDIGO", "CODIGO_PRODUTO", ""},
                                     {32, 96, "DISCRIMINAÇÃO DOS SERVIÇOS", "DESCRICAO", ""},
                                     {129, 8, "UN", "UNIDADE_MEDIDA", ""},
                                     {138, 17, "QUANT.", "QUANTIDADE", "#,0.0000"},
                                     {156, 16, "V. UNIT.", "VALOR_UNITARIO", "#,0.00"},
                                     {173, 17, "V. TOTAL", "TOTAL_ITEM", "#,0.00"}}};

// What the form keeps of a conference report: its three title labels and its logo.
struct PecasConferencia {
    // Plain pointers to parts that live inside the report, filled in by montaConferenciaNota. They
    // own nothing and must not be used after the report is destroyed or replaced.
    report::Label *titulo1 = nullptr, *titulo2 = nullptr, *titulo3 = nullptr;
    report::Picture* logo = nullptr;
};

// A page group per note of `notas` (titles, issuer, number, recipient, totals), its items,
// then its instalments from `fatura` reopened for the note. The company logo is loaded into
// the report once; a missing logo leaves the box empty.
std::unique_ptr<report::Report> montaConferenciaNota(data::Query& notas, data::Query& fatura, const LayoutConferencia& l,
                                                     PecasConferencia& pecas)
{
    // Both queries are kept by reference, in the report and in the footer callbacks, so they must
    // outlive the returned report. The form meets this by passing its own members. Neither query
    // is opened here.
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.Title = QString::fromUtf8(l.titulo);
    r.SetDataSet(&notas);
    r.PrintIfEmpty = false;
    // The group is what makes one document per note: its change starts a new page, and a note
    // whose items run over several pages repeats the issuer, recipient and column headings on each
    // of them.
    auto& g = r.AddGroup(QStringLiteral("ID_NOTA_FISCAL"));
    g.StartNewPage = true;
    g.ReprintHeaderOnNewPage = true;
    g.Header.Height = 52;
    report::Picture* logo = &g.Header.AddPicture({0, 0, 30, 18});
    pecas.logo = logo;
    // Creates an empty title label and hands back its address; the caller sets the words later.
    // The three sit side by side, each 40 units wide, at 35, 75 and 115, and read as one phrase.
    auto titulo = [&](double x) {
        report::Label& t = g.Header.AddLabel({x, 0, 40, 9}, {});
        t.Font = fonte(16, true);
        t.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        return &t;
    };
    pecas.titulo1 = titulo(35);
    pecas.titulo2 = titulo(75);
    pecas.titulo3 = titulo(115);
    auto rotulo = [&](double x, double y, double w, const char* texto) {
        g.Header.AddLabel({x, y, w, 4}, QString::fromUtf8(texto)).Font = fonte(6.5, true);
    };
    // Prints a dataset field under its caption. By convention the caption sits at y and the value
    // at y + 4, so move the two calls of a pair together.
    auto valor = [&](double x, double y, double w, const char* campo, const char* formato = "") {
        report::DataText& t = g.Header.AddDataText({x, y, w, 5}, QString::fromLatin1(campo));
        t.Font = fonte(9);
        t.DisplayFormat = QString::fromLatin1(formato);
    };
    g.Header.AddLabel({35, 10, 120, 5}, QStringLiteral("SEM VALOR FISCAL")).Alignment = Qt::AlignHCenter;
    rotulo(0, 20, 100, l.emitente);
    valor(0, 24, 120, "EMITENTE");
    rotulo(125, 20, 60, "CNPJ");
    valor(125, 24, 60, "CNPJ_EMITENTE");
    rotulo(0, 30, 30, "NÚMERO");
    valor(0, 34, 30, "NUMERO_DOCUMENTO", "0");
    rotulo(32, 30, 20, "SÉRIE");
    valor(32, 34, 20, "SERIE");
    rotulo(55, 30, 35, "EMISSÃO");
    valor(55, 34, 35, "DATA_EMISSAO", "dd/mm/yyyy");
    rotulo(92, 30, 60, "SITUAÇÃO");
    valor(92, 34, 60, "SITUACAO_NOTA");
    rotulo(150, 30, 40, "VALOR TOTAL");
    valor(150, 34, 40, "VALOR_TOTAL", "#,0.00");
    rotulo(0, 40, 120, l.destinatario);
    valor(0, 44, 120, "NOME_DEST");
    rotulo(125, 40, 60, "CNPJ / CPF");
    valor(125, 44, 60, "CNPJ_CPF_DEST");
    r.Detail().Height = 4.5;
    // The heading goes in the group header and the value in the detail band with the same x and
    // width, which keeps them lined up. Both layouts pass through this loop, so a new column needs
    // only a new entry in the table.
    for (const ColunaItem& c : l.colunas) {
        g.Header.AddLabel({c.x, 49, c.w, 3.5}, QString::fromUtf8(c.titulo)).Font = fonte(6, true);
        report::DataText& t = r.Detail().AddDataText({c.x, 0, c.w, 4}, QString::fromLatin1(c.campo));
        t.Font = fonte(7);
        t.DisplayFormat = QString::fromLatin1(c.formato);
        // Only the amounts are right-aligned: QUANT., V. UNIT. and V. TOTAL, at 138, 156 and 173.
        // ITEM and CFOP have a format too, but their x of 0 and 118 keeps them on the left. Moving
        // columns across 130 changes their alignment.
        if (*c.formato && c.x > 130) t.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    g.Header.AddLine({0, 52}, {190, 52});
    // The instalments of the note under its items.
    g.Footer.Height = 6;
    // Walks the instalments that the footer's BeforePrint has just opened for this note and joins
    // them into one line. Amounts use the Brazilian format whatever the system locale is: 1234.5
    // comes out as "1.234,50".
    auto* parcelas = &g.Footer.AddCalcText({0, 1, 190, 5}, [&fatura](const report::PrintContext&) {
        QStringList linhas;
        for (fatura.First(); !fatura.Eof(); fatura.Next())
            linhas << QStringLiteral("Parcela %1: %2  R$ %3")
                          .arg(campo(fatura, "PARCELA"),
                               fatura.FieldByName(QStringLiteral("VENCIMENTO")).AsDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                               QLocale(QLocale::Portuguese, QLocale::Brazil)
                                   .toString(fatura.FieldByName(QStringLiteral("VALOR")).AsFloat(), 'f', 2));
        // A note without instalments gets an empty text, not a lone "FATURA" caption.
        return linhas.isEmpty() ? QString() : QStringLiteral("FATURA  ") + linhas.join(QStringLiteral("   "));
    });
    parcelas->Font = fonte(7);
    // Runs before the footer's text is worked out, so the text finds the instalments of the note
    // being printed. The query is closed first because the new parameter value takes effect when
    // it is opened again. Both reports share this query, so no result may be assumed to last from
    // one footer to the next.
    g.Footer.BeforePrint = [&notas, &fatura](report::Band&, bool&) {
        fatura.Close();
        fatura.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        fatura.Open();
    };
    r.PageFooter().Height = 5;
    r.PageFooter().AddSystemVariable({150, 0, 40, 4}, report::SystemVariable::Kind::PageNumberOfCount).Font = fonte(7);
    // Held through a shared pointer so that the callback can change it, and so that copies of the
    // callback see the same flag.
    auto logoCarregado = std::make_shared<bool>(false);
    r.BeforePrint = [logo, logoCarregado](report::Report&) {
        // The flag is raised before the attempt, so a logo that fails to load is not tried again
        // at each generation. A hidden logo leaves the flag down and can still be loaded if it is
        // shown later.
        if (logo->Visible && !*logoCarregado) {
            *logoCarregado = true;
            // The logo is decoration: an error in loading it is dropped here so that it does not
            // stop the report.
            try {
                logo->Image = U_NORVA::RetornaLogotipoEmpresa();
            } catch (const std::exception&) {
            }
        }
    };
    return relatorio;
}

}  // namespace

// Call once, before any print or preview action. The SQL texts are built with Add, so a second
// call would append a second statement to each query. Nothing is opened here; each action opens
// what it needs.
void TF_eDoc_Nativo::ligarImpressao()
{
    btnImprime->OnClick = ui::method(this, &TF_eDoc_Nativo::btnImprimeClick);
    btnPreview->OnClick = ui::method(this, &TF_eDoc_Nativo::btnPreviewClick);

    // The two queries have the same text but each is bound to its own report, so opening one for a
    // preview does not disturb the other.
    sqlConferenciaNota(Q_DanfeConferencia);
    sqlConferenciaNota(Q_DanfeConferenciaNFSe);
    Q_DanfeConferenciaFatura.DatabaseName = QStringLiteral("Data_Base");
    // Only instalments with a value above zero are listed, in instalment order. The parameter is
    // set anew by the report footer for each note.
    Q_DanfeConferenciaFatura.SQL.Add("SELECT D.PARCELA, D.VENCIMENTO, D.VALOR FROM NORVA_NFE.NOTA_FISCAL_DUPLICATA D");
    Q_DanfeConferenciaFatura.SQL.Add(" WHERE D.ID_NOTA_FISCAL = :id_nota_fiscal AND D.VALOR > 0 ORDER BY D.PARCELA");

    // The label pointers are copied to the form before tituloConferencia is called, since that
    // method writes through them.
    PecasConferencia nfe;
    Relatorio = montaConferenciaNota(Q_DanfeConferencia, Q_DanfeConferenciaFatura, kLayoutNFe, nfe);
    ppLabel75 = nfe.titulo1;
    ppLabel76 = nfe.titulo2;
    ppLabel77 = nfe.titulo3;
    ppImage2 = nfe.logo;
    ppImage2->Name = QStringLiteral("ppImage2");
    tituloConferencia(QStringLiteral("Documento"), QStringLiteral("para"), QStringLiteral("Conferência"));

    // The NFS-e report keeps its titles: a cancelled NFS-e is shown as it is.
    PecasConferencia nfse;
    RelatorioNFSe = montaConferenciaNota(Q_DanfeConferenciaNFSe, Q_DanfeConferenciaFatura, kLayoutNFSe, nfse);
    ppImage5 = nfse.logo;
    ppImage5->Name = QStringLiteral("ppImage5");
    nfse.titulo1->Text = QStringLiteral("Documento");
    nfse.titulo2->Text = QStringLiteral("para");
    nfse.titulo3->Text = QStringLiteral("Conferência");

    // The selected notes with their company's print options, for the NFS-e preview.
    Q_NFSeSelecionada.DatabaseName = QStringLiteral("Data_Base");
    // Used by previewNFSe, which calls selecionarNFe() and then reopens this query. It reads the
    // ids under key 1, whereas the conference queries read key 5: the two lists must not be mixed.
    Q_NFSeSelecionada.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO,");
    Q_NFSeSelecionada.SQL.Add("       N.FORMA_EMISSAO, N.CODIGO_EMPRESA, N.SEQUENCIAL_TITULO_RECEBER,");
    // A company without a row in PARAMETROS comes through the LEFT JOIN with nulls; NVL turns them
    // into 0, so both options count as off.
    Q_NFSeSelecionada.SQL.Add("       NVL(P.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF, NVL(P.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA");
    Q_NFSeSelecionada.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_NFSeSelecionada.SQL.Add("  LEFT JOIN NORVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    Q_NFSeSelecionada.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    Q_NFSeSelecionada.SQL.Add(" ORDER BY N.SERIE, N.ESPECIE, N.NUMERO_DOCUMENTO");

    // The XML of a received NF-e as the authority made it available.
    Q_XMLMDeExportados.DatabaseName = QStringLiteral("Data_Base");
    // Rows without XML are filtered out, so exportarXmlImportado needs only one test, IsEmpty, for
    // both an unknown key and a document whose XML has not arrived.
    Q_XMLMDeExportados.SQL.Add("SELECT M.CHAVE, M.ARQUIVO_ZIP_NOME, M.ARQUIVO_XML FROM NORVA_FIS.MDE_XMLNFE M");
    Q_XMLMDeExportados.SQL.Add(" WHERE M.ARQUIVO_XML IS NOT NULL AND M.CHAVE = :chave");
    SalvarXMLDFe.Filter = QStringLiteral("Xml Files (.xml)|.xml");
}

// Changes the labels of Relatorio, the goods report, and the words stay until the next call.
// Whoever generates that report has to set the title first, or it may carry the one from an
// earlier action.
void TF_eDoc_Nativo::tituloConferencia(const QString& a, const QString& b, const QString& c)
{
    ppLabel75->Text = a;
    ppLabel76->Text = b;
    ppLabel77->Text = c;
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
    // Service notes are rendered by the server and return here; everything below deals with goods
    // notes rendered locally from their XML.
    if (nfse) {
        // The city is optional: if the parameters are not open or have no such field, the request
        // goes out with an empty name.
        const QString cidade = f.Q_Parametros.Active() && f.Q_Parametros.FindField(QStringLiteral("CIDADE"))
                                   ? f.Q_Parametros.FieldByName(QStringLiteral("CIDADE")).AsString()
                                   : QString();
        // Each value is percent-encoded so that a space, "&" or "/" in it cannot change the
        // request. All four go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, the "%20" of an encoded space could itself be taken for a marker.
        const QString endereco = f.getManager(
            QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=%1&NumRPS=%2&SerieRPS=%3&ChaveNota=%4&url=1")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(cidade)), QString::fromLatin1(QUrl::toPercentEncoding(numero)),
                     QString::fromLatin1(QUrl::toPercentEncoding(campo(q, "SERIE"))),
                     QString::fromLatin1(QUrl::toPercentEncoding(chave))));
        // With url=1 the reply is used as the address of the PDF, so it is checked before the
        // download is tried.
        f.validaException(endereco);
        return f.IdHTTP1.baixaPdf(endereco, numero, TF_eDoc_Nativo::GetNomeDiretorioTemp());
    }
    QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
    // The fallback needs all three conditions: no stored XML, a caller that asked for it, and a
    // key of 44 digits to look the file up by. Only previewNFe asks for it; printing uses the
    // stored XML alone.
    if (xml.trimmed().isEmpty() && pastaDestinatario && chaveValida(chave)) {
        const QStringList linhas = TF_eDoc_Nativo::xmlDestinatario(f.spdNFe(), chave);
        if (!linhas.isEmpty()) {
            // The XML is stored before the export, so the next preview finds it on the note even
            // if this export fails. The lines are joined with CR LF for the component.
            f.gravarXmlNFe(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsInteger(), linhas);
            xml = linhas.join(QStringLiteral("\r\n"));
        }
    }
    // Reached with an empty XML when the fallback was not allowed or found nothing. The error
    // names the note because it stops the whole batch.
    if (xml.trimmed().isEmpty())
        throw data::DataError(QStringLiteral("A nota %1 não tem o XML autorizado gravado.").arg(numero));
    // The lambda captures locals by reference, which holds because pdfComChave calls it before
    // returning. The NFC-e component is used only when the form is in NFC-e mode and the component
    // exists; otherwise the note is exported as a DANFE.
    return pdfComChave(q, [&](const QString& pdf) {
        if (f.FIs_NFCe && f.spdNFCe)
            f.spdNFCe->ExportarDanfce(QStringLiteral("1"), xml, pdf, 1,
                                      f.spdNFCe->DiretorioTemplates + QStringLiteral("Danfce/retrato.rtm"));
        else
            f.spdNFe().ExportarDanfe(QStringLiteral("1"), xml, 0, pdf, 1, f.Caminho_RTM);
    });
}

}  // namespace

// Success is announced only if nothing was left out and at least one document was printed. With
// 101 and 102 left out and three printed, the warning lists "101, 102" and adds the line about the
// others.
void TF_eDoc_Nativo::mensagemImpressao(const QStringList& naoImpressos, int impressos)
{
    if (naoImpressos.isEmpty() && impressos > 0) {
        ui::MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    QString texto = QStringLiteral("Os Documentos ") + naoImpressos.join(QStringLiteral(", ")) +
                    QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    if (impressos > 0) texto += QStringLiteral("\nOS outros Documentos Selecionados foram impressos!");
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
}

// CT-e and MDF-e share this loop; the active tab picks the selection query, the test, the field
// names and the component. There is no catch here: an error ends the batch and goes up to the
// caller, with the buttons turned on again on the way.
void TF_eDoc_Nativo::imprimeCTeMDFe()
{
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
        // A document that fails the test is noted by its number and skipped, so it does not hold
        // back the rest of the selection.
        if (!(mdfe ? mdfeImprimivel(q) : cteImprimivel(q))) {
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

void TF_eDoc_Nativo::previewCTe()
{
    // Both lists are emptied first. Ids left from an earlier action would otherwise show up in
    // this conference report.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    U_NORVA::LimpaClausulaIn(kChaveConferenciaManual);
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarCTe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList dactes;
    bool conferencia = false, conferenciaManual = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString situacao = campo(q, "SITUACAO");
        // A CT-e goes to conference only if all three tests hold: not "A", not "C", and emission
        // form other than 5. One with another status but FORMA_EMISSAO 5 is therefore still
        // exported as a DACTE.
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C") && q.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() != 5) {
            // Sorts the CT-e into one of the two lists and raises the matching flag. The flags
            // decide later which reports are opened, so an empty list does not open a blank one.
            const bool manual = q.FieldByName(QStringLiteral("DOCUMENTO_MANUAL")).AsInteger() != 0;
            U_NORVA::InsereClausulaIn(manual ? kChaveConferenciaManual : kChaveConferencia,
                                      q.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
            (manual ? conferenciaManual : conferencia) = true;
            continue;
        }
        dactes << pdfComChave(q, [this, &q](const QString& pdf) {
            spdCTe().ExportarDACTEParaPDF(q.FieldByName(QStringLiteral("ARQUIVO_CTE")).AsString(), {}, 1, pdf);
        });
    }
    // The DACTEs are merged into one file so that the user gets a single document to look through.
    // The time in its name keeps it apart from earlier previews.
    if (!dactes.isEmpty())
        U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(dactes, QStringLiteral("Dactes") + agora() + QStringLiteral(".pdf")));
    if (conferencia) previewDacteConferencia(0);
    if (conferenciaManual) previewDacteConferencia(1);
}

// Unlike the CT-e preview, this one has no conference report: the MDF-e that cannot be shown are
// only listed in a message after the others have been opened.
void TF_eDoc_Nativo::previewMDFe()
{
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarMDFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList damdfes, naoImpressos;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!mdfeImprimivel(q)) {
            naoImpressos << campo(q, "NUMERO_MDFE");
            continue;
        }
        damdfes << pdfComChave(q, [this, &q](const QString& pdf) {
            spdMDFe().ExportarMDFe(q.FieldByName(QStringLiteral("ARQUIVO_MDFE")).AsString(), pdf);
        });
    }
    if (!damdfes.isEmpty())
        U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(damdfes, QStringLiteral("Damdfe") + agora() + QStringLiteral(".pdf")));
    // Called only when something was left out. With an empty list mensagemImpressao would announce
    // a printing that a preview has not done.
    if (!naoImpressos.isEmpty()) mensagemImpressao(naoImpressos, int(damdfes.size()));
}

void TF_eDoc_Nativo::imprimeFacade()
{
    // vTipo tells gerenciarDocumentoImportado what to do, so it must be set before the call.
    // Received documents leave here and never reach the selection queries of the issued ones.
    if (importada()) {
        vTipo = QStringLiteral("Imprimir");
        gerenciarDocumentoImportado();
        return;
    }
    if (tipoAba() == TipoAba::MDFe || tipoAba() == TipoAba::CTe) {
        imprimeCTeMDFe();
        return;
    }
    BotoesDesligados botoes(*this);
    // Key 5 is filled in the loops below and read by Q_DanfeConferencia at the end, so it has to
    // start empty.
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    data::Query& q = *selecionarNFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const bool nfse = tipoAba() == TipoAba::NFSe;
    // The print options are read from the first selected note and apply to the whole batch, so the
    // cursor must be on a row when opcoes is called.
    q.First();
    const Opcoes op = opcoes(q);
    QStringList naoImpressos;
    int impressos = 0;
    // In PDF mode the documents are collected first and sent to the printer as one merged file. An
    // error in any of them therefore happens before anything is printed, whereas the other branch
    // prints note by note.
    if (op.pdf) {
        QStringList arquivos;
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                continue;
            }
            arquivos << pdfDaNota(*this, q, nfse);
        }
        if (!arquivos.isEmpty()) {
            U_NORVA::ImprimeArquivo(U_NORVA::JuntaArquivosPDF(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
            impressos = int(arquivos.size());
        }
    } else {
        for (q.First(); !q.Eof(); q.Next()) {
            if (!notaImprimivel(q)) {
                // With the option on, a cancelled note counts as printed: its id goes under key 5
                // for the conference report titled "Cancelado". With the option off it is listed
                // among those not printed.
                if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) {
                    U_NORVA::InsereClausulaIn(kChaveConferencia, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
                    ++impressos;
                } else {
                    naoImpressos << campo(q, "NUMERO_DOCUMENTO");
                }
                continue;
            }
            if (nfse) {
                // Here the server prints, so the reply holds no address to download and is only
                // checked for an error. The printer name is sent empty.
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
    if (campo(q, "SITUACAO") == QLatin1String("C") && op.tarjaCancelada) {
        // Closing and opening makes the query read the ids just placed under key 5; if left open
        // it would still hold the rows of an earlier action.
        Q_DanfeConferencia.Close();
        Q_DanfeConferencia.Open();
        if (!Q_DanfeConferencia.IsEmpty()) {
            tituloConferencia(QStringLiteral("Documento"), QStringLiteral(" "), QStringLiteral("Cancelado"));
            report::PrintOptions p;
            p.printerName = FNomeImpressora;
            report::printDocument(Relatorio->Generate(), p);
        }
    }
}

// A document that fails ends the downloads, not the preview: the user sees why, and the
// conference report of the documents not authorised still follows.
void TF_eDoc_Nativo::falhaDownloads(const std::exception& e)
{
    // The paths collected so far are dropped, so a half-finished batch is neither opened now nor
    // carried into the next preview. The error is shown and not thrown again, which lets the
    // caller go on to the conference report.
    sDanfes.clear();
    ui::application().HandleException(e);
}

// Follows the same split as imprimeFacade: received documents first, then one method per tab, with
// goods notes as the remaining case.
void TF_eDoc_Nativo::previewFacade()
{
    if (importada()) {
        vTipo = QStringLiteral("Visualizar");
        gerenciarDocumentoImportado();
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

void TF_eDoc_Nativo::previewNFSe()
{
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    try {
        // Lives inside the try block, so it is destroyed before the catch body runs: the buttons
        // are already back on when the error is shown.
        BotoesDesligados botoes(*this);
        // Called for its effect, not its result: the loop runs over Q_NFSeSelecionada, which is
        // reopened afterwards so that it reflects the current selection.
        selecionarNFe();
        data::Query& q = Q_NFSeSelecionada;
        q.Close();
        q.Open();
        if (q.IsEmpty()) {
            ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        sDanfes.clear();
        // Decides which service of the server is asked. The NFS-e request needs the city, number
        // and series, while the other one needs only the access key.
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
            // Lets the window repaint and respond between documents, as each one may take a while.
            // The buttons are off meanwhile, so that the user does not start another action from
            // within this loop.
            ui::application().ProcessMessages();
        }
        if (!sDanfes.isEmpty())
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(sDanfes, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf")));
        sDanfes.clear();
    } catch (const std::exception& e) {
        falhaDownloads(e);
        // If the failure came before the selection was opened, there is no row to read below and
        // the preview ends. If it came during the downloads, the conference report still goes
        // ahead.
        if (!Q_NFSeSelecionada.Active()) return;
    }
    Q_DanfeConferenciaNFSe.Close();
    Q_DanfeConferenciaNFSe.Open();
    if (Q_DanfeConferenciaNFSe.IsEmpty()) return;
    Q_NFSeSelecionada.First();
    // The option comes from the first selected note and the status from the first note of the
    // conference. With the option at 0 and status "C", the user gets the warning and no report is
    // opened.
    if (Q_NFSeSelecionada.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA")).AsInteger() == 0 &&
        campo(Q_DanfeConferenciaNFSe, "SITUACAO") == QLatin1String("C")) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    // The first guard ended with the try block, so the report needs its own.
    BotoesDesligados botoes(*this);
    framework::VisualizaRelatorio(*RelatorioNFSe);
}

void TF_eDoc_Nativo::previewNFe()
{
    U_NORVA::LimpaClausulaIn(kChaveConferencia);
    // Stays null until the selection has succeeded. After a caught error it tells the two cases
    // apart: no selection, so stop, or a failed document, so go on to the conference report.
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
            // The last argument lets a note without stored XML take it from the recipient folder,
            // so a preview can also complete the note's record.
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
    if (!sel) return;
    Q_DanfeConferencia.Close();
    Q_DanfeConferencia.Open();
    if (Q_DanfeConferencia.IsEmpty()) return;
    // The loop left the cursor at the end, so it goes back to the first selected note, whose
    // status and options decide the title and whether the report may be shown.
    sel->First();
    const bool cancelada = campo(*sel, "SITUACAO") == QLatin1String("C");
    if (cancelada && !opcoes(*sel).tarjaCancelada) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    // Both branches set the title, since the labels keep their words between actions and an
    // earlier one may have left "Cancelado" there.
    if (cancelada)
        tituloConferencia(QStringLiteral("Documento"), QStringLiteral(" "), QStringLiteral("Cancelado"));
    else
        tituloConferencia(QStringLiteral("Documento"), QStringLiteral("para"), QStringLiteral("Conferência"));
    BotoesDesligados botoes(*this);
    framework::VisualizaRelatorio(*Relatorio);
}

// Works on the current row of Q_NotasDestinadas, one document per call, and vTipo chooses between
// exporting, viewing and printing. Messages go to the progress log, which is cleared first so that
// it shows this action alone.
void TF_eDoc_Nativo::gerenciarDocumentoImportado()
{
    RichProgresso->Clear();
    try {
        data::DataSet& r = Q_NotasDestinadas;
        const QString especie = campo(r, "ESPECIE").toUpper();
        const QString chave = campo(r, "CHAVE_ACESSO_NFE");
        const QString numero = campo(r, "NOTA_ENTRADA");
        // Handled before the species test, because exporting needs only the key and is not limited
        // to NF-e and CT-e.
        if (vTipo == QLatin1String("Exportar")) {
            exportarXmlImportado(chave);
            return;
        }
        const bool nfe = especie == QLatin1String("NFE");
        // The server requests below exist for these two species; a row of another kind ends here
        // without a message.
        if (!nfe && especie != QLatin1String("CTE")) return;
        exibirLog(QStringLiteral("Buscando documento eletrônico..."), ui::clBlack);
        exibirLog((nfe ? QStringLiteral("Realizando download da NF-e ") : QStringLiteral("Realizando download da CT-e ")) +
                      numero + QStringLiteral(" ..."),
                  ui::clBlack);
        const QString chaveUrl = QString::fromLatin1(QUrl::toPercentEncoding(chave));
        if (vTipo == QLatin1String("Visualizar")) {
            const QString endereco =
                getManager(nfe ? QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=%1&url=1&ModoImpressao=PDF").arg(chaveUrl)
                               : QStringLiteral("/ManagerAPIWeb/cte/imprime?ChaveNota=%1&url=1").arg(chaveUrl));
            // The server answers with either the address of the PDF or an error text. The text is
            // looked for without regard to case and shown in the log, so that it is not used as an
            // address.
            if (endereco.toUpper().contains(QLatin1String("EXCEPTION"))) {
                exibirLog(endereco.trimmed(), ui::clRed);
                return;
            }
            // The file is named after the access key, while the log line above uses the note
            // number.
            const QString pdf = IdHTTP1.baixaPdf(endereco, chave, GetNomeDiretorioTemp());
            exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::clGreen);
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(
                {pdf}, (nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes")) + agora() + QStringLiteral(".pdf")));
        } else if (vTipo == QLatin1String("Imprimir")) {
            // The server does the printing, so there is no file to fetch. The two species take
            // different parameters, hence two separate requests. The confirmation appears only if
            // the reply holds no error text.
            const QString resposta = getManager(
                nfe ? QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=%1&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0")
                          .arg(chaveUrl)
                    : QStringLiteral("/ManagerAPIWeb/cte/imprime?ChaveNota=%1&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1")
                          .arg(chaveUrl));
            if (resposta.toUpper().contains(QLatin1String("EXCEPTION"))) {
                exibirLog(resposta.trimmed(), ui::clRed);
                return;
            }
            ui::MessageDlg(QStringLiteral("Documento impresso na impressora padrão!"), ui::MsgDlgType::Information, ui::mbOK);
        }
    } catch (const std::exception& e) {
        // Errors from the export, the server and the download all end here as a red line in the
        // log, so the callers see no exception from them.
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::exportarXmlImportado(const QString& chave)
{
    // The query is closed before its parameter changes, so that Open runs it for this key and not
    // for the one exported before.
    Q_XMLMDeExportados.Close();
    Q_XMLMDeExportados.ParamByName(QStringLiteral("chave")).SetAsString(chave);
    Q_XMLMDeExportados.Open();
    if (Q_XMLMDeExportados.IsEmpty()) {
        exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), ui::clRed);
        return;
    }
    // The proposed name comes from the stored row: a bare file name, so the file lands in
    // the folder the user picks.
    QString nome = campo(Q_XMLMDeExportados, "ARQUIVO_ZIP_NOME");
    // Without a stored name the access key is used. The extension is added below in both cases.
    if (nome.isEmpty()) nome = chave;
    // Refuses path separators, the colon and control characters: "lote/12" throws, while "lote 12"
    // passes and is proposed as "lote 12.xml". The names "." and ".." are refused as well, as they
    // stand for folders.
    static const QRegularExpression fora(QStringLiteral("[/\\\\:\\x00-\\x1f]"));
    if (nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(fora))
        throw data::DataError(QStringLiteral("Nome de arquivo inválido para o documento eletrônico: ") + nome);
    SalvarXMLDFe.FileName = nome + QStringLiteral(".xml");
    QString arquivo;
    // A cancelled dialog ends the export quietly, with nothing written and no message.
    if (!ui::dialogs().SaveFile(SalvarXMLDFe, arquivo) || arquivo.isEmpty()) return;
    // Taken as bytes and written unchanged, so the file keeps the encoding that the XML itself
    // declares.
    const QByteArray xml = Q_XMLMDeExportados.FieldByName(QStringLiteral("ARQUIVO_XML")).AsBytes();
    // QSaveFile writes to a temporary file and puts it in place only at commit. If opening,
    // writing or committing fails, or fewer bytes are written than expected, a file already there
    // under that name keeps its old content and the user gets the error.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
        throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), ui::clGreen);
}

}  // namespace edoc_manager
