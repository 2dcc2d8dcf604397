/*
 * Extends the guarded report form with texts in three languages, a report preview and exports to
 * spreadsheet or PDF. The constructor builds the buttons through criaBotoes and then registers the
 * translations under the component names. exportar_excel and exportar_pdf ask before replacing a
 * file and let errors through, while exportar_excel2 writes at once, catches errors and can pass
 * the result to AbrePlanilha. exportar_relatorio instead hands its data to a modal dialog, reached
 * through a global pointer that is set only while the call runs.
 */
#include "framework/C_Print_Form5.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "framework/U_RelatorioExportar.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <QFileInfo>

namespace framework {

namespace ui = platform::ui;
namespace report = platform::report;

TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

const QString kConcluido = QStringLiteral("Relatório exportado com sucesso");

// false when the file exists and the user keeps it.
bool podeGravar(const QString& Arquivo)
{
    if (!QFileInfo::exists(Arquivo))
        return true;
    // Any answer other than mrYes counts as a refusal, and the callers then return without writing
    // or showing a message.
    return ui::MessageDlg(QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?"),
                          ui::MsgDlgType::Warning, ui::mbYesNo)
           == ui::mrYes;
}

}  // namespace

TF_Print_Form5::TF_Print_Form5(QObject* owner, const QString& name) : TF_Print_FormBase(owner, name)
{
    // The flag is read at each key press, so setting it after the base constructor has run is
    // early enough.
    EnterNoMemo = true;
    criaBotoes(QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Imprimir o relatório"));
    // B_Exportar and B_Envia start hidden and without a click handler; a derived form that wants
    // one has to bind and show it. FormCreate wraps only the preview and print buttons, so
    // handlers bound here run outside the BotaoClicado guard.
    B_Exportar = ToolBar1->AddButton(QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"), QStringLiteral("Exportar"));
    B_Exportar->setVisible(false);
    B_Envia = ToolBar1->AddButton(QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"));
    B_Envia->setVisible(false);
    B_Sair = ToolBar1->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                 [this](QObject* s) { B_SairClick(s); });
    ToolButton6 = ToolBar1->AddDivider(QStringLiteral("ToolButton6"));

    siLang_F_Print_Form5 = new ui::LangComponent(this, QStringLiteral("siLang_F_Print_Form5"));
    auto* l = siLang_F_Print_Form5;
    // Arguments are the component name, its property, then the Portuguese, Spanish and English
    // texts. The texts are read as UTF-8 because they carry accents; names and properties are
    // plain ASCII, for which Latin-1 is enough.
    auto textos = [l](const char* c, const char* prop, const char* pt, const char* es, const char* en) {
        l->Add(QString::fromLatin1(c), QString::fromLatin1(prop), QString::fromUtf8(pt), QString::fromUtf8(es),
               QString::fromUtf8(en));
    };
    textos("F_Print_Form5", "Caption", "Relatorio", "Reporte", "Report");
    textos("B_Visualiza", "Caption", "&Visualiza", "&Ver", "&View");
    textos("B_Imprime", "Caption", "&Imprime", "&Imprime", "&Print");
    textos("B_Envia", "Caption", "&Envia", "&Envia", "&Send");
    textos("B_Sair", "Caption", "&Sair", "&Salir", "E&xit");
    textos("B_Visualiza", "Hint", "Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video");
    textos("B_Imprime", "Hint", "Imprimir o relatório", "Imprimir el informe", "Print the report");
    textos("B_Envia", "Hint", "Enviar E-mail", "Enviar correo", "Send E-mail");
    textos("B_Sair", "Hint", "Fechar a janela", "Cierre la ventana", "Close the window");
}

void TF_Print_Form5::ToolButton6Click(QObject*) { Close(); }

void TF_Print_Form5::Preview(QObject*, report::Report& Report) { VisualizaRelatorio(Report); }

void TF_Print_Form5::exportar_excel(platform::data::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    if (!podeGravar(caminho))
        return;
    {
        // The inner block destroys the wait cursor before the success box opens. An exception from
        // the export leaves the method here, so success is not announced for a failed file.
        ui::WaitCursor espera(ui::Cursor::HourGlass);
        U_NORVA::GravaDataSetExcel(Q_Registro, caminho, QStringLiteral("Relatório"), NumeroTotalColunas);
    }
    ui::MessageDlg(kConcluido, ui::MsgDlgType::Information, ui::mbOK);
}

void TF_Print_Form5::exportar_excel2(platform::data::DataSet& Q_Registro, const QString& caminho)
{
    // No overwrite question is asked on this path. Every std::exception ends in the same box, and
    // its own message is not shown.
    try {
        U_NORVA::GravaDataSetExcel(Q_Registro, caminho, QStringLiteral("Relatório"));
    } catch (const std::exception&) {
        ui::MessageDlg(
            QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
            ui::MsgDlgType::Information, ui::mbOK);
        // Without this return the user would be offered a spreadsheet that was not written.
        return;
    }
    if (ui::application().MessageBox(QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?"),
                                     QStringLiteral(".:: Processo Concluído ::."), ui::MB_YESNO | ui::MB_ICONQUESTION)
        == ui::IDYES)
        AbrePlanilha(caminho);
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const QString& caminho)
{
    if (!podeGravar(caminho))
        return;
    // The setting is changed on the caller's report object and is not restored afterwards.
    ppRelatorio.ShowPrintDialog = false;
    // A false result is turned into an exception, so the caller learns of it and the success box
    // below is skipped.
    if (!ppRelatorio.ExportPdf(caminho))
        throw platform::data::DataError(QStringLiteral("O relatório não tem páginas para exportar."));
    ui::MessageDlg(kConcluido, ui::MsgDlgType::Information, ui::mbOK);
}

void TF_Print_Form5::exportar_relatorio(platform::data::DataSet* Q_Registro, report::Report* ppRelatorio,
                                        int NumeroTotalColunas)
{
    // The global points to the dialog only during this call. Libera frees the dialog and resets
    // the pointer to null on every way out after this point, including an exception from
    // ShowModal.
    F_RelatorioExportar = ui::CreateForm<TF_RelatorioExportar>(&ui::application());
    struct Libera {
        ~Libera()
        {
            F_RelatorioExportar->Free();
            F_RelatorioExportar = nullptr;
        }
    } libera;
    TF_RelatorioExportar* dialogo = F_RelatorioExportar;
    // The dialog receives the bare pointers, so the data set and the report must stay alive until
    // ShowModal returns.
    dialogo->Q_Registro = Q_Registro;
    dialogo->ppRelatorio = ppRelatorio;
    dialogo->NumeroTotalColunas = NumeroTotalColunas;
    dialogo->ShowModal();
}

void TF_Print_Form5::AbrePlanilha(const QString& Arquivo)
{
    // A false result only produces a warning; the saved spreadsheet stays where it is.
    if (!U_NORVA::AbreArquivo(Arquivo))
        ui::application().MessageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                                                    "Verifique se algum destes softwares estão instalado!"),
                                     QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace framework
