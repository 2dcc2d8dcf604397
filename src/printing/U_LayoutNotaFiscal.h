#pragma once
// "Layout Nota Fiscal": the invoice print layouts users design for pre-printed forms, by code
// and description; each layout's template is edited in the detail form's designer. The list
// also defines the paper form of those prints on the current printer.

#include "framework/C_EntryGrid5.h"

#include "platform/ui/DBGrid.h"

#include <QString>

class QPrinter;

namespace printing {

class TF_LayoutNotaFiscalDetalhe;

class TF_LayoutNotaFiscal : public framework::TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_LayoutNotaFiscal(QObject* owner = nullptr);
    ~TF_LayoutNotaFiscal() override;

    // Defines (or redefines) the paper form FormName of ax x ay centimetres on the current
    // printer, the whole sheet printable, and makes its next job use it. Without a printer
    // nothing happens; a printer that refuses the size raises ReportError.
    void SetCustomForm(const QString& FormName, int ax, int ay);
    // Makes FormName, one of the printer's own paper sizes or a form defined above, the
    // printer's paper; raises ReportError when there is no printer or no such form.
    void SetFormToPrinter(const QString& FormName);

    // The current printer: the caller's when set, else the form's own on the system's
    // default printer.
    QPrinter* Printer = nullptr;
    QPrinter& ImpressoraAtual();

    platform::ui::DBGrid* cxGrid1 = nullptr;
    TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;

    void FormShow(QObject* Sender);
    void MainTableAfterInsert(platform::data::DataSet& DataSet);
    void B_NovoClick(QObject* Sender);
    void B_AlteraClick(QObject* Sender);
    void B_ExcluiClick(QObject* Sender);

private:
    std::unique_ptr<QPrinter> propria_;
};

}  // namespace printing
