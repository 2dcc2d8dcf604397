#pragma once
// The global library's screen routines: locking and unlocking the controls of a screen
// region, focusing a control across tab pages, the deferral edit of a tax situation; and
// its file routines: grid export to spreadsheets, PDF merging, opening and printing files,
// special folders, file names, and the current company's name and logo.

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform::ui {
class DBEdit;
class GridTableView;
}

namespace U_NORVA {

// ---- controls and screens ----

// Enables or disables the controls inside a container, recursively: plain and data edits
// become read-only (and stay enabled); memos, buttons, check boxes, radio groups, date
// edits, lookup combos and grid views become disabled.
void HabilitaControles(QWidget* Container, bool Habilita);
// Unlocks (1) or locks (0) the data controls inside a container, recursively; a container
// with a single control is not entered.
void LiberaEdicaoControles(QWidget* Container, int Libera);
// Unlocks (editable, white, in the tab order) or locks (read-only, grey, out of the tab
// order; memos stay in it) one edit control. Only the edit classes themselves are
// handled: a class derived from one of them is left alone.
void LiberaEdicaoControle(QWidget* Controle, bool Libera);
void LiberaEdicaoCampo(QWidget* Controle, bool Libera);
// Shows every tab page on the way to the control and focuses it.
void FocaControle(QWidget* Controle);
// Opens (1) or closes (anything else: disabled, field zeroed, grey) the deferral
// percentage edit of an ICMS tax situation; -1 reads the tax situation's flag first.
void HabilitaDiferimento(const QString& CST, platform::ui::DBEdit* Edit, int Diferimento);
// "Janeiro" to "Dezembro" for 1 to 12.
QString NomeMes(int Mes);

// ---- files, grid export and documents ----

// Asks for a file and writes the grid's columns, every row and the footer to it as an
// XLSX workbook, numbers and dates as such.
void ExportaGridExcel(platform::ui::GridTableView& Grid);
// The save dialog of the export; empty when the user gives up.
QString SelecionaArquivoExportacao();

// Merges the PDF files, in list order, into the file Nome of the temporary folder and
// returns its full path. Nome must be a plain file name.
QString JuntaArquivosPDF(const QStringList& Arquivos, const QString& Nome);

// Opens the file with the desktop's application for it; false when it does not exist.
bool AbreArquivo(const QString& Arquivo);
// Sends the file to the default printer; false when it does not exist. Does not wait.
bool ImprimeArquivo(const QString& Arquivo);

// No elevated runs here: always false.
bool ExecutaComoAdministrador(const QString& Programa, const QString& Parametros);
// No COM servers here: nothing is registered; with Avisa the user is told so.
void RegistraDLL(const QString& Programa, const QString& DLL, bool Registrar, bool Avisa);
// The PDF merge is built in: nothing to install; with Avisa the user is told so.
void InstalaComponentesPDF(bool Avisa);
// This system has no system folder of programs to register servers with: empty.
QString RetornaDiretorioSistema();
QString LocalizaRegsvr32();

// Special folders by the ids callers pass.
enum PastaEspecial : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_COMMON_APPDATA = 0x0023,
};
// The folder's path, or empty when the id names no folder here.
QString RetornaPastaEspecial(int Pasta);
QString RetornaPastaDadosComuns();

// True when the shared library can be loaded (it is released at once).
bool DLLCarregavel(const QString& Arquivo);
// Every character that file names may not hold on any desktop ("*/:<>?\| and the double
// quote) replaced by "-".
QString LimpaNomeArquivo(const QString& Texto);

// The current company's logo; a null image when there is none or it cannot be read.
// Never raises.
QImage RetornaLogotipoEmpresa();
// "<Todas>" for 0 or less, else the company's legal name in upper case (empty when there
// is no such company).
QString RetornaNomeEmpresa(double Empresa);

}  // namespace U_NORVA
