// The notes of a company that issues no NF-e, printed on pre-printed forms: each selected note
// in typing goes out with the layout of its order category (a graphic layout through the
// report platform, a text layout on the matrix printer's grid) and is then marked printed
// ("A"); a printed note is cancelled whole or only its printed form, each form by its own
// cancellation (cancelarImpressao).

#include "U_eDoc_Gerenciador.h"

#include <algorithm>

#include "edoc_control/U_eDocValidaNumeroNota.h"
#include "framework/U_NORVA.h"
#include "printing/U_LayoutNotaFiscal.h"
#include "printing/U_LayoutNotaFiscalDetalhe.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/report/Devices.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QPageLayout>
#include <QPrinter>

namespace edoc_manager {

namespace report = platform::report;

namespace {

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

// The pre-printed form's 18 x 18 cm paper on the printer the job prints with, through the
// layout list made only for the call.
void AtribuiPropriedadesImpressora(QPrinter& printer, QObject* owner)
{
    auto* lista = ui::CreateForm<printing::TF_LayoutNotaFiscal>(owner);
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{lista};
    lista->Printer = &printer;
    lista->SetCustomForm(QStringLiteral("Custom"), 18, 18);
}

// The printer the user chose in the print dialog, the form's paper set on it. False when the
// dialog was cancelled.
bool escolheImpressora(QPrinter& printer, const QString& impressora, const QString& titulo, QWidget* parent)
{
    if (!impressora.isEmpty()) printer.setPrinterName(impressora);
    printer.setDocName(titulo);
    if (!report::PreviewHooks::choosePrinter(printer, parent)) return false;
    AtribuiPropriedadesImpressora(printer, parent);
    return true;
}

// The text layout's pages on the printer the user chose: into the PDF file when the print
// dialog was told to print to a file, its grid on the form's paper the printer holds, else as
// the printer's own bytes to its queue. The bytes carry no paper: a raw queue hands them to
// the printer unfiltered (its media options do not apply), and the form's length goes in the
// layout's own lines (ESC C).
bool imprimeTexto(const report::TextPrinter& tp, const QString& impressora, const QString& programa, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!escolheImpressora(printer, impressora, tp.Title, parent)) return false;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        report::TextPrinter noPapel = tp;
        noPapel.PaperMm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        return noPapel.SavePdf(printer.outputFileName());
    }
    tp.SendToQueue(printer.printerName(), std::max(1, printer.copyCount()), programa);
    return true;
}

// A graphic layout's pages on the chosen printer, laid out on the form's paper the printer
// holds (whatever page the template was drawn on). False when cancelled or nothing to print.
bool imprimeGrafico(report::Report& r, const QString& impressora, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!escolheImpressora(printer, impressora, r.Title, parent)) return false;
    r.Page.sizeMm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return report::printDocument(r.Generate(), printer);
}

}  // namespace

void TF_eDoc_Gerenciador::ligarImpressaoNota()
{
    btnImprimeNota->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnImprimeNotaClick);
    BtnCancelaIntegral->OnClick = ui::method(this, &TF_eDoc_Gerenciador::BtnCancelaIntegralClick);
    BtnCancelaFormulario->OnClick = ui::method(this, &TF_eDoc_Gerenciador::BtnCancelaFormularioClick);

    for (data::Query* q : {&Q_NotaFiscal, &Q_ItemNota, &ppQ_Reports}) q->DatabaseName = QStringLiteral("Data_Base");
    // The note's header for its layout, with the layout of its order's category: the queries the
    // layout designer offers.
    printing::PreparaConsultasLayoutNota(Q_NotaFiscal, Q_ItemNota);
    ppQ_Reports.SQL.Add("SELECT L.ID_LAYOUT_NOTA_FISCAL, L.DESCRICAO, L.LAYOUT FROM NORVA_FIS.LAYOUT_NOTA_FISCAL L");
    ppQ_Reports.SQL.Add(" WHERE L.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL");
}

void TF_eDoc_Gerenciador::btnImprimeNotaClick(QObject*) { imprimirNotasFormulario(*selecionarNFe()); }
void TF_eDoc_Gerenciador::BtnCancelaIntegralClick(QObject*) { cancelarImpressao(0); }
void TF_eDoc_Gerenciador::BtnCancelaFormularioClick(QObject*) { cancelarImpressao(1); }

bool TF_eDoc_Gerenciador::verificaSelecaoImpressaoNota()
{
    const auto aviso = [](const char* texto) { ui::MessageDlg(QString::fromUtf8(texto), ui::MsgDlgType::Warning, ui::mbOK); };
    bool continua = true;
    const int notas = Q_NFeSelecionada.Active() ? Q_NFeSelecionada.RecordCount() : 0;
    if (notas == 0) {
        aviso("Atenção! Selecione uma nota para prosseguir! ");
        continua = false;
    }
    if (notas >= 51) {
        aviso("Atenção! Envio não permitido, selecione no máximo 50 Notas");
        return false;
    }
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT COUNT(*) QTDE FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND NVL(N.SITUACAO, ' ') <> 'D'");
    q.Open();
    if (q.FieldByName(QStringLiteral("QTDE")).AsInteger() > 0) {
        aviso("Atenção! Somente é permitido imprimir Notas em Digitação!");
        continua = false;
    }
    return continua;
}

void TF_eDoc_Gerenciador::imprimirNotasFormulario(data::Query& query)
{
    if (!verificaSelecaoImpressaoNota()) return;
    query.First();
    auto* confirmacao = ui::CreateForm<edoc_control::TF_eDocValidaNumeroNota>(this);
    struct Libera {
        edoc_control::TF_eDocValidaNumeroNota* f;
        ~Libera() { f->Free(); }
    } libera{confirmacao};
    confirmacao->v_numero_nota = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsFloat();
    confirmacao->Edit1->clear();
    try {
        if (confirmacao->ShowModal() == ui::mrOk) {
            for (query.First(); !query.Eof(); query.Next()) {
                const double id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
                CriaNovoReport();
                removerPipelinesNota();
                abrirDadosNotaImpressao(id);
                const double layout = Q_NotaFiscal.FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).AsFloat();
                ppQ_Reports.Close();
                ppQ_Reports.ParamByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).SetAsFloat(layout);
                ppQ_Reports.Open();
                if (!(layout > 0) || ppQ_Reports.IsEmpty()) {
                    ui::MessageDlg(QStringLiteral("Layout não cadastrado na Categoria ") + campo(Q_NotaFiscal, "DESC_CATEGORIA") +
                                       QStringLiteral("! Por favor, verifique!"),
                                   ui::MsgDlgType::Error, ui::mbOK);
                    break;
                }
                CurrentReport->layout = report::ReportTemplate::fromJson(ppQ_Reports.FieldByName(QStringLiteral("LAYOUT")).AsBytes());
                CurrentReport->layout.name = campo(ppQ_Reports, "DESCRICAO");
                bool impresso = false;
                if (CurrentReport->layout.device == report::ReportTemplate::Device::Text) {
                    report::TextPrinter tp;
                    report::fillTextPrinter(CurrentReport->layout, CurrentReport->pipelines, tp);
                    impresso = imprimeTexto(tp, CurrentReport->impressora, ProgramaImpressao, this);
                } else {
                    std::unique_ptr<report::Report> r = report::buildReport(CurrentReport->layout, CurrentReport->pipelines);
                    // The print dialog offers printing to a file as well.
                    impresso = imprimeGrafico(*r, CurrentReport->impressora, this);
                }
                // A print the user cancelled leaves the note, and the ones after it, in typing.
                if (!impresso) break;
                setarNotaImpressa(id);
            }
        }
    } catch (...) {
        remarcarSelecionados(query);
        throw;
    }
    remarcarSelecionados(query);
}

void TF_eDoc_Gerenciador::CriaNovoReport()
{
    CurrentReport = std::make_unique<TRelatorioNota>();
    if (Q_UsuarioPreferencias.Active() && !Q_UsuarioPreferencias.IsEmpty())
        CurrentReport->impressora = campo(Q_UsuarioPreferencias, "IMPRESSORA").trimmed();
}

void TF_eDoc_Gerenciador::abrirDadosNotaImpressao(double id_nota_fiscal)
{
    Q_NotaFiscal.Close();
    Q_NotaFiscal.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    Q_NotaFiscal.Open();
    Q_ItemNota.Close();
    Q_ItemNota.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    Q_ItemNota.Open();
    // The layouts find their data under these names.
    if (CurrentReport) {
        CurrentReport->pipelines[QStringLiteral("RBpp_NotaFiscal")] = &Q_NotaFiscal;
        CurrentReport->pipelines[QStringLiteral("RBpp_ItemNota")] = &Q_ItemNota;
    }
}

void TF_eDoc_Gerenciador::removerPipelinesNota()
{
    if (CurrentReport) CurrentReport->pipelines.clear();
}

void TF_eDoc_Gerenciador::setarNotaImpressa(double id_nota_fiscal)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" begin");
        q.SQL.Add(" update norva_nfe.nota_fiscal ");
        q.SQL.Add("    set situacao = 'A' ");
        q.SQL.Add("  where id_nota_fiscal = :id_nota; ");
        q.SQL.Add(" commit;");
        q.SQL.Add(" end;");
        q.ParamByName(QStringLiteral("id_nota")).SetAsFloat(id_nota_fiscal);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! \r") + QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_manager
