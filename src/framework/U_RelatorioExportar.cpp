/*
 * Lays out the export dialog and, on save, hands the chosen query or report to the print form. The
 * layout is built in the constructor. FormCreate then makes F_Print_Form5, the global through
 * which B_LocalizaClick exports, and FormDestroy releases it again. Before saving, the opener must
 * have set Q_Registro for Excel or ppRelatorio for PDF; the one missing for the chosen format
 * raises a DataError.
 */
#include "framework/U_RelatorioExportar.h"

#include "framework/C_Print_Form5.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"

namespace framework {

namespace ui = platform::ui;

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QObject* owner) : TF_Consult_Form5(owner, QStringLiteral("F_RelatorioExportar"))
{
    SetCaption(QStringLiteral("Exportar"));
    SetClientSize(460, 150);
    B_Localiza->SetCaption(QStringLiteral("&Salvar"));
    B_Localiza->SetHint(QStringLiteral("Salvar"));
    // The inherited B_Localiza button serves as the save button, so its click must lead to this
    // class's handler.
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel1"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);
    Label1 = new ui::Label(corpo, QStringLiteral("Label1"), QStringLiteral("Caminho"));
    Label1->setGeometry(12, 12, 80, 16);
    caminho = new ui::Edit(corpo, QStringLiteral("caminho"));
    caminho->setGeometry(12, 30, 400, 22);
    b_arquivo = new ui::SpeedButton(corpo, QStringLiteral("b_arquivo"), QStringLiteral("..."), QStringLiteral("Selecionar o arquivo"));
    b_arquivo->setGeometry(416, 30, 28, 22);
    b_arquivo->OnClick = [this](QObject* s) { b_arquivoClick(s); };
    Label2 = new ui::Label(corpo, QStringLiteral("Label2"), QStringLiteral("Formato"));
    Label2->setGeometry(12, 58, 80, 16);
    cxComboFormaExportar = new ui::ComboBox(corpo, QStringLiteral("cxComboFormaExportar"));
    // FormShow selects by position and B_LocalizaClick compares the text "PDF", so both the order
    // and the wording of these items matter.
    cxComboFormaExportar->SetItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(12, 76, 140, 22);
    SaveDialog1.DefaultExt = QStringLiteral("xlsx");
    // The filter only helps to pick a name; the format written is the one selected in the combo.
    SaveDialog1.Filter = QStringLiteral("Excel (*.xlsx)|*.xlsx|PDF (*.pdf)|*.pdf");
}

void TF_RelatorioExportar::FormCreate(QObject* Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    F_Print_Form5 = ui::CreateForm<TF_Print_Form5>(&ui::application());
}

void TF_RelatorioExportar::FormShow(QObject* Sender)
{
    TF_Consult_Form5::FormShow(Sender);
    // Each showing starts at "Excel"; an earlier choice of PDF is not kept.
    cxComboFormaExportar->SetItemIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender)
{
    TF_Consult_Form5::FormDestroy(Sender);
    if (F_Print_Form5) {
        F_Print_Form5->Free();
        F_Print_Form5 = nullptr;
    }
}

void TF_RelatorioExportar::b_arquivoClick(QObject*)
{
    QString nome;
    // A cancelled dialog leaves the path typed so far as it was.
    if (ui::dialogs().SaveFile(SaveDialog1, nome) && !nome.isEmpty())
        caminho->SetText(nome);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender)
{
    TF_Consult_Form5::B_LocalizaClick(Sender);
    // A path of blanks only counts as missing.
    const QString arquivo = caminho->Text().trimmed();
    if (arquivo.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                       ui::MsgDlgType::Information, ui::mbOK);
        caminho->setFocus();
        return;
    }
    // Whatever is not exactly "PDF", an empty selection included, takes the Excel branch.
    if (cxComboFormaExportar->Text() == QLatin1String("PDF")) {
        if (!ppRelatorio)
            throw platform::data::DataError(QStringLiteral("Não há relatório para exportar."));
        // A name that already ends in ".pdf" keeps it once.
        const bool temPdf = arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
        // "C:\vendas" is saved as "C:\vendas.pdf", while "C:\vendas.PDF" is passed on unchanged.
        F_Print_Form5->exportar_pdf(*ppRelatorio, temPdf ? arquivo : arquivo + QStringLiteral(".pdf"));
    } else {
        if (!Q_Registro)
            throw platform::data::DataError(QStringLiteral("Não há consulta para exportar."));
        // Here the path goes on without an extension being added.
        F_Print_Form5->exportar_excel2(*Q_Registro, arquivo);
    }
}

}  // namespace framework
