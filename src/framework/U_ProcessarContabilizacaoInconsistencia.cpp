/*
 * Lists accounting inconsistencies from the database in a grid and prints the same rows as a
 * report. One query feeds both, so the grid and the paper share the rows and the order by date and
 * kind. The constructor sets up the query, the grid and the report layout; FormCreate then fills
 * the company and period texts, which are copied into the page header only when the report is
 * about to print.
 */
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "framework/U_NORVA.h"
#include "framework/U_NORVA.h"

#include "platform/ui/AlignLayout.h"

namespace framework {

namespace ui = platform::ui;
namespace report = platform::report;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QObject* owner,
                                                                                 const QString& name)
    : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    SetClientSize(900, 480);

    ToolBar1->AddDivider(QStringLiteral("ToolButton1"));
    B_Imprime = ToolBar1->AddButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir o relatório"), [this](QObject* s) { B_ImprimeClick(s); });

    // The grid shows the alias descricao, cut to 250 characters, while i.* still brings the full
    // descricao_erro that the report's memo prints. Both names must stay in the result.
    Q_Inconsistencia.SQL.SetLines({"select i.*, substr(i.descricao_erro, 1, 250) descricao",
                                   "  from norva_fis.inconsistencia_contabilizacao i", " order by data, especie"});

    cxGrid1 = new ui::GridTableView(this, QStringLiteral("cxGrid1"));
    ui::setAlign(cxGrid1, ui::Align::Client);
    cxGrid1->SetDataSource(&DS_Inconsistencia);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                          QStringLiteral("Empresa"), 60);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1DATA"), QStringLiteral("DATA"), QStringLiteral("Data"), 120);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1CHAVE"), QStringLiteral("CHAVE"), QStringLiteral("Chave"),
                          160);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1ESPECIE"), QStringLiteral("ESPECIE"),
                          QStringLiteral("Espécie"), 60);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1DOCUMENTO"), QStringLiteral("DOCUMENTO"),
                          QStringLiteral("Documento"), 90);
    cxGrid1->CreateColumn(QStringLiteral("cxGrid1DBTableView1DESCRICAO"), QStringLiteral("DESCRICAO"),
                          QStringLiteral("Descrição"), 420);
    cxGrid1->SetShowFooter(true);
    // The count is attached by column name, so this text must match the name given to CreateColumn
    // above.
    cxGrid1->SetSummary(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESA"), ui::SummaryKind::Count,
                        QStringLiteral("Total: 0"));

    buildReport();
}

// Lays out the bands on a width of 190, which the rules across the header and footer also span.
// Columns are placed by hand; the last one starts at 129 and is 61 wide, ending exactly at 190.
void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    Relatorio.Title = QStringLiteral("Relação Inconsistências Contabilização");
    Relatorio.SetOrientation(report::Orientation::Portrait);
    Relatorio.Device = report::Report::DeviceType::Screen;
    Relatorio.SetDataSet(&Q_Inconsistencia);
    // The handler captures this form, and the report is a member of it, so the two go away
    // together.
    Relatorio.BeforePrint = [this](report::Report& r) { RelatorioBeforePrint(r); };

    report::Band& header = Relatorio.PageHeader();
    header.Height = 26;
    report::Label& title = header.AddLabel({0, 0, 190, 8}, QStringLiteral("Relação Inconsistências Contabilização"));
    title.Font.pointSize = 13;
    title.Font.bold = true;
    title.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    header.AddLabel({0, 11, 18, 5}, QStringLiteral("Empresa:")).Font.bold = true;
    // The address of the label is kept for RelatorioBeforePrint while more labels are added to the
    // same band, so the band must not move its existing labels. The text starts empty and is
    // filled at print time.
    pplbEmpresa = &header.AddLabel({19, 11, 171, 5}, QString());
    pplbEmpresa->Name = QStringLiteral("pplbEmpresa");
    header.AddLabel({0, 17, 18, 5}, QStringLiteral("Período:")).Font.bold = true;
    pplbPeriodo = &header.AddLabel({19, 17, 100, 5}, QString());
    pplbPeriodo->Name = QStringLiteral("pplbPeriodo");
    header.AddLine({0, 24.5}, {190, 24.5});

    report::Band& heads = Relatorio.ColumnHeader();
    heads.Height = 6;
    // These left edges repeat those of the matching fields in the detail band; moving a column
    // means changing both places.
    const std::pair<double, const char*> titles[] = {
        {0, "Empresa"}, {17, "Espécie"}, {52, "Chave"}, {103, "Documento"}, {129, "Descrição"}};
    // The titles are plain char literals with accents, hence the conversion from UTF-8.
    for (const auto& [left, text] : titles)
        heads.AddLabel({left, 0, 30, 5}, QString::fromUtf8(text)).Font.bold = true;

    report::Band& detail = Relatorio.Detail();
    detail.Height = 5;
    detail.AddDataText({0, 0, 16, 5}, QStringLiteral("CODIGO_EMPRESA"));
    detail.AddDataText({17, 0, 13, 5}, QStringLiteral("ESPECIE"));
    detail.AddDataText({31, 0, 20, 5}, QStringLiteral("DATA")).DisplayFormat = QStringLiteral("dd/mm/yyyy");
    detail.AddDataText({52, 0, 50, 5}, QStringLiteral("CHAVE"));
    detail.AddDataText({103, 0, 25, 5}, QStringLiteral("DOCUMENTO"));
    detail.AddMemo({129, 0, 61, 5}, QStringLiteral("DESCRICAO_ERRO"));

    report::Band& footer = Relatorio.PageFooter();
    footer.Height = 6;
    footer.AddLine({0, 0.5}, {190, 0.5});
    footer.AddLabel({0, 1, 16, 5}, QStringLiteral("Emissão:"));
    footer.AddSystemVariable({17, 1, 40, 5}, report::SystemVariable::Kind::PrintDate).Format =
        QStringLiteral("dd/mm/yyyy");
    footer.AddLabel({160, 1, 12, 5}, QStringLiteral("Pag.:"));
    footer.AddSystemVariable({172, 1, 18, 5}, report::SystemVariable::Kind::PageNumber);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    // Default header texts: the current company's name and a period that begins and ends today.
    // They are plain strings read at print time, so a value assigned after this point and before
    // printing is the one that appears.
    sEmpresaContabil = U_NORVA::RetornaNomeEmpresa(U_NORVA::RetornaEmpresa().toDouble());
    // In Qt formats the capital MM is the month; lower-case mm would give minutes.
    const QString today = U_NORVA::RetornaDataServidor().toString(QStringLiteral("dd/MM/yyyy"));
    sPeriodoContabil = today + QStringLiteral(" a ") + today;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    // Replaces the screen device chosen in buildReport, and the report keeps the printer setting
    // afterwards.
    Relatorio.Device = report::Report::DeviceType::Printer;
    Relatorio.Print(this);
}

// Runs at the start of printing and copies the current texts into the header labels, so each print
// shows the company and period held at that moment.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report&)
{
    pplbEmpresa->Text = sEmpresaContabil;
    pplbPeriodo->Text = sPeriodoContabil;
}

}  // namespace framework
