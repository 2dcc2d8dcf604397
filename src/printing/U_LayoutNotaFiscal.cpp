/*
 * Lists the invoice layouts and sets the paper on which they are printed. The grid is read-only:
 * new, change and delete go to the detail form built at the end of the constructor, which works on
 * this form's own MainTable. On the paper side, SetCustomForm applies a size to the printer and
 * records it under the printer's name and the form's name; SetFormToPrinter finds it there later,
 * before it looks at the sizes the printer itself offers. Both act on the printer that
 * ImpressoraAtual returns.
 */
#include "printing/U_LayoutNotaFiscal.h"

#include "printing/U_LayoutNotaFiscalDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/report/ReportError.h"
#include "platform/ui/AlignLayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;
using platform::report::ReportError;

namespace {

// The forms defined on each printer during the session: they stay in its list, as the
// spooler keeps them, so that SetFormToPrinter finds them by name.
std::map<QString, std::map<QString, QPageSize>>& formulariosDefinidos()
{
    // Built at the first call and shared by every instance of the form, so a size defined through
    // one is found through another. The outer key is the text from nomeImpressora, the inner one
    // the form name.
    static std::map<QString, std::map<QString, QPageSize>> f;
    return f;
}

// A printer to print on: an installed one, or an output file the caller chose.
bool haImpressora(const QPrinter& p)
{
    // A PDF output has no installed printer to look up, so a file name is enough. For the rest a
    // name alone does not count: it must be in the system's list.
    if (p.outputFormat() == QPrinter::PdfFormat) return !p.outputFileName().isEmpty();
    return !p.printerName().isEmpty() && QPrinterInfo::availablePrinterNames().contains(p.printerName());
}

QString nomeImpressora(const QPrinter& p)
{
    // For PDF the output file takes the place of the printer's name, so a form defined while the
    // output is a.pdf is not found once it is b.pdf.
    return p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName() : p.printerName();
}

}  // namespace

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(QObject* owner) : TF_EntryGrid5(owner, QStringLiteral("F_LayoutNotaFiscal"))
{
    SetCaption(QStringLiteral("Layout Nota Fiscal"));
    SetClientSize(680, 420);
    MainTable.DatabaseName = QStringLiteral("Data_Base");
    MainTable.SQL.SetLines({QStringLiteral("SELECT l.*"), QStringLiteral("  FROM norva_fis.layout_nota_fiscal l")});
    // The list changes only the description: the template is the designer's.
    UPD_MainTable.ModifySQL.SetLines({QStringLiteral("update norva_fis.layout_nota_fiscal"),
                                      QStringLiteral("set"), QStringLiteral("  DESCRICAO = :DESCRICAO"),
                                      QStringLiteral("where"),
                                      QStringLiteral("  ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    // LAYOUT is not set by the insert; while it is null, the designer starts from the bands made
    // by NewReport.
    UPD_MainTable.InsertSQL.SetLines({QStringLiteral("insert into norva_fis.layout_nota_fiscal"),
                                      QStringLiteral("  (ID_LAYOUT_NOTA_FISCAL, DESCRICAO)"), QStringLiteral("values"),
                                      QStringLiteral("  (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)")});
    UPD_MainTable.DeleteSQL.SetLines({QStringLiteral("delete from norva_fis.layout_nota_fiscal"), QStringLiteral("where"),
                                      QStringLiteral("  ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    MainTable.AfterInsert = [this](data::DataSet& d) { MainTableAfterInsert(d); };

    cxGrid1 = new ui::DBGrid(this, QStringLiteral("cxGrid1"));
    Grid = cxGrid1;
    ui::setAlign(cxGrid1, ui::Align::Client);
    cxGrid1->SetDataSource(&DS_MainTable);
    cxGrid1->SetReadOnly(true);
    // Each column set as it is added: adding the next one may move the ones before.
    cxGrid1->AddColumn(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), QStringLiteral("Código"), 143).TitleAlignment =
        Qt::AlignHCenter | Qt::AlignVCenter;
    cxGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 493).TitleAlignment =
        Qt::AlignHCenter | Qt::AlignVCenter;
    cxGrid1->OnDblClick = ui::method(this, &TF_LayoutNotaFiscal::B_AlteraClick);

    B_Localiza->setVisible(false);
    B_Print->setVisible(false);
    Imprime1->SetVisible(false);
    B_Novo->OnClick = ui::method(this, &TF_LayoutNotaFiscal::B_NovoClick);
    B_Altera->OnClick = ui::method(this, &TF_LayoutNotaFiscal::B_AlteraClick);
    B_Exclui->OnClick = ui::method(this, &TF_LayoutNotaFiscal::B_ExcluiClick);
    OnShow = ui::method(this, &TF_LayoutNotaFiscal::FormShow);

    // The detail form keeps a reference to this list and binds its controls to DS_MainTable, so it
    // must not outlive this object.
    F_LayoutNotaFiscalDetalhe = new TF_LayoutNotaFiscalDetalhe(this, *this);
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal() = default;

void TF_LayoutNotaFiscal::FormShow(QObject* Sender)
{
    // Closing and opening runs the query again at each show; the buttons are set last, when the
    // table is open.
    TF_EntryGrid5::FormShow(Sender);
    MainTable.Close();
    MainTable.Open();
    Ativa_Desativa_Botoes();
}

void TF_LayoutNotaFiscal::MainTableAfterInsert(data::DataSet&)
{
    MainTable.FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL")));
}

void TF_LayoutNotaFiscal::B_NovoClick(QObject*) { F_LayoutNotaFiscalDetalhe->NovoRegistro(MainTable); }

void TF_LayoutNotaFiscal::B_AlteraClick(QObject* Sender)
{
    // A double click on the grid arrives here too, and with no rows there is nothing to change.
    if (!MainTable.Active() || MainTable.IsEmpty()) return;
    TF_EntryGrid5::B_AlteraClick(Sender);
    F_LayoutNotaFiscalDetalhe->AlteraRegistro(MainTable);
}

void TF_LayoutNotaFiscal::B_ExcluiClick(QObject* Sender)
{
    if (!MainTable.Active() || MainTable.IsEmpty()) return;
    TF_EntryGrid5::B_ExcluiClick(Sender);
    F_LayoutNotaFiscalDetalhe->ExcluiRegistro(MainTable, true, ui::mrNone);
}

QPrinter& TF_LayoutNotaFiscal::ImpressoraAtual()
{
    // The caller's printer wins at each call. The form's own is made the first time it is needed
    // and then kept, so the paper set on it is still there for the next call.
    if (Printer) return *Printer;
    if (!propria_) propria_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    return *propria_;
}

void TF_LayoutNotaFiscal::SetCustomForm(const QString& FormName, int ax, int ay)
{
    QPrinter& p = ImpressoraAtual();
    // Leaves before the size is checked, so without a printer even a zero width raises nothing.
    if (!haImpressora(p)) return;
    if (ax <= 0 || ay <= 0)
        throw ReportError(QStringLiteral("O formulário \"%1\" precisa de largura e altura (%2 x %3 cm).").arg(FormName).arg(ax).arg(ay));
    // Centimetres; the whole sheet is printable, as on a pre-printed form.
    const QPageSize tamanho(QSizeF(ax * 10.0, ay * 10.0), QPageSize::Millimeter, FormName, QPageSize::ExactMatch);
    // A form of 24 x 28 cm is 240 x 280 mm here.
    const QPageLayout layout(tamanho, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The result is not trusted alone: the paper the printer now holds is read back and compared
    // in millimetres, so a size replaced by another counts as refused.
    const bool aceito = p.setPageLayout(layout);
    // Painting then starts at the corner of the sheet, not at the corner of the printable area.
    p.setFullPage(true);
    if (!aceito || p.pageLayout().pageSize().size(QPageSize::Millimeter) != tamanho.size(QPageSize::Millimeter))
        throw ReportError(QStringLiteral("A impressora \"%1\" não aceitou o formulário \"%2\" de %3 x %4 cm.")
                              .arg(nomeImpressora(p), FormName)
                              .arg(ax)
                              .arg(ay));
    // Recorded only after the printer took the size. Defining the same name again replaces the
    // earlier size.
    formulariosDefinidos()[nomeImpressora(p)].insert_or_assign(FormName, tamanho);
}

void TF_LayoutNotaFiscal::SetFormToPrinter(const QString& FormName)
{
    QPrinter& p = ImpressoraAtual();
    if (!haImpressora(p)) throw ReportError(QStringLiteral("Não há impressora para receber o formulário \"%1\".").arg(FormName));
    std::optional<QPageSize> tamanho;
    const auto& definidos = formulariosDefinidos()[nomeImpressora(p)];
    if (const auto it = definidos.find(FormName); it != definidos.end()) tamanho = it->second;
    // Searched only when no form was defined under the name, so a defined form hides a printer's
    // paper of the same name. The names must match exactly, and the last match is the one kept.
    if (!tamanho && p.outputFormat() == QPrinter::NativeFormat)
        for (const QPageSize& s : QPrinterInfo(p).supportedPageSizes())
            if (s.name() == FormName) tamanho = s;
    if (!tamanho)
        throw ReportError(QStringLiteral("A impressora \"%1\" não tem o formulário \"%2\".").arg(nomeImpressora(p), FormName));
    if (!p.setPageSize(*tamanho))
        throw ReportError(QStringLiteral("A impressora \"%1\" não aceitou o formulário \"%2\".").arg(nomeImpressora(p), FormName));
}

}  // namespace printing
