// File routines of the global library: grid export to spreadsheets, PDF merging, opening
// and printing files through the desktop, special folders, file names, and the current
// company's name and logo.
//
// The desktop here has no elevated runs, no COM servers and no system folder to register
// them from: the routines for those say so (false, an empty text, or a box when asked to
// tell the user) and never pretend to have done it.

#include "framework/U_NORVA.h"
#include "framework/U_NORVA_Arquivos_Pdf.h"
#include "platform/files/PastaTrabalho.h"

#include "platform/data/DataSet.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridViews.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <xlsxwriter.h>

#include <functional>

// Only the standard smart pointers of the PDF library's interface.
#define POINTERHOLDER_TRANSITION 4

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace U_NORVA {

namespace ui = platform::ui;
namespace data = platform::data;
using data::DataError;

namespace {

// ---- spreadsheet export ----

// A number mask of the grids (",0.00", "###,###,##0.00", "0.000") as the spreadsheet's:
// a comma anywhere in the integer part asks for thousands separators.
QString excelNumberFormat(const QString& mask)
{
    QStringList sections = mask.split(QLatin1Char(';'));
    for (QString& s : sections) {
        const int dot = s.indexOf(QLatin1Char('.'));
        const QString integer = dot < 0 ? s : s.left(dot);
        if (!integer.contains(QLatin1Char(',')))
            continue;
        // Literal text before the first placeholder stays in front.
        int first = 0;
        while (first < integer.size() && !QStringLiteral("#0,").contains(integer.at(first)))
            ++first;
        int last = integer.size();
        while (last > first && !QStringLiteral("#0,").contains(integer.at(last - 1)))
            --last;
        const int zeros = int(integer.mid(first, last - first).count(QLatin1Char('0')));
        const QString digits = QStringLiteral("#,##") + QString(std::max(1, zeros), QLatin1Char('0'));
        s = integer.left(first) + digits + integer.mid(last)
            + (dot < 0 ? QString() : s.mid(dot));
    }
    return sections.join(QLatin1Char(';'));
}

// A date mask of the grids ("dd/mm/yyyy hh:nn") as the spreadsheet's, where minutes are mm.
QString excelDateFormat(const QString& mask) { return QString(mask).replace(QLatin1String("nn"), QLatin1String("mm")); }

class XlsxBook {
public:
    explicit XlsxBook(const QString& path, const QString& sheet = {}) : path_(path.toLocal8Bit())
    {
        book_ = workbook_new(path_.constData());
        if (!book_)
            throw DataError(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(path));
        const QByteArray name = sheet.toUtf8();
        sheet_ = workbook_add_worksheet(book_, sheet.isEmpty() ? nullptr : name.constData());
        if (!sheet_)
            throw DataError(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(sheet));
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
    }
    ~XlsxBook()
    {
        if (book_)
            workbook_close(book_);
    }
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    void text(int row, int col, const QString& s, lxw_format* f = nullptr)
    {
        if (s.isEmpty())
            return;
        // A cell holds at most 32,767 characters.
        check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), s.left(32767).toUtf8().constData(), f));
    }
    void number(int row, int col, double v, lxw_format* f = nullptr)
    {
        if (std::isfinite(v))
            check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), v, f));
    }
    void width(int col, double chars) { worksheet_set_column(sheet_, lxw_col_t(col), lxw_col_t(col), chars, nullptr); }
    lxw_format* bold() const { return bold_; }
    lxw_format* format(const QString& numFormat, bool bold = false)
    {
        if (numFormat.isEmpty())
            return bold ? bold_ : nullptr;
        const QString key = numFormat + (bold ? QStringLiteral("\x01b") : QString());
        auto it = formats_.find(key);
        if (it != formats_.end())
            return it->second;
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, numFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        return formats_[key] = f;
    }
    void close()
    {
        const lxw_error e = workbook_close(book_);
        book_ = nullptr;
        check(e);
    }

private:
    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            throw DataError(QStringLiteral("Erro ao gravar a planilha: %1").arg(QString::fromUtf8(lxw_strerror(e))));
    }

    QByteArray path_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::map<QString, lxw_format*> formats_;
};

void writeValue(XlsxBook& book, int row, int col, const data::Value& v, const data::Field* field, const QString& shown)
{
    if (v.isNull())
        return;
    const data::FieldType type = field ? field->DataType() : data::FieldType::Unknown;
    const bool date = v.isDate() || type == data::FieldType::Date || type == data::FieldType::DateTime;
    if (date && (v.isDate() || v.isNumber())) {
        // The spreadsheet counts days from the same day as the database's dates.
        const double days = v.toDate().days;
        QString mask = field ? field->DisplayFormat : QString();
        if (mask.isEmpty())
            mask = days == std::floor(days) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss");
        book.number(row, col, days, book.format(excelDateFormat(mask)));
    } else if (v.isNumber() && type != data::FieldType::String && type != data::FieldType::Boolean) {
        book.number(row, col, v.toDouble(), book.format(field ? excelNumberFormat(field->DisplayFormat) : QString()));
    } else {
        book.text(row, col, shown);
    }
}

void gravaGridXlsx(ui::GridTableView& grid, const QString& path)
{
    ui::DataGridView& table = grid.Table();
    const ui::DataSetModel& model = table.Model();
    data::DataSet* ds = model.DataSet();
    const int columns = model.VisibleCount();

    XlsxBook book(path);
    for (int c = 0; c < columns; ++c) {
        book.text(0, c, model.headerData(c, Qt::Horizontal).toString(), book.bold());
        book.width(c, std::max(8.0, table.columnWidth(c) / 7.0));
    }
    int row = 1;
    if (ds && ds->Active()) {
        ds->FetchAll();
        std::vector<const data::Field*> fields(std::size_t(columns), nullptr);
        for (int c = 0; c < columns; ++c)
            if (const int fi = model.FieldIndex(c); fi >= 0)
                fields[std::size_t(c)] = &ds->Fields(fi);
        for (int r = 0; r < ds->FetchedCount(); ++r, ++row)
            for (int c = 0; c < columns; ++c) {
                const data::Field* f = fields[std::size_t(c)];
                writeValue(book, row, c, f ? ds->RowValue(r, f->Index()) : data::Value(), f, table.CellText(r, c));
            }
    }
    if (grid.ShowFooter())
        for (int c = 0; c < columns; ++c) {
            const data::Value total = grid.SummaryValue(c);
            const QString format = model.VisibleColumn(c).SummaryFormat;
            // A footer mask with words ("Total: 0") is shown as text, as the grid shows it.
            const bool plainMask = !format.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
            if (total.isNumber() && plainMask)
                book.number(row, c, total.toDouble(), book.format(excelNumberFormat(format), true));
            else
                book.text(row, c, grid.FooterText(c), book.bold());
        }
    book.close();
}

void gravaSubstituindo(const QString& fileName, const std::function<void(const QString&)>& grava)
{
    // Written beside the target first, so that a failed export leaves the old file as it was.
    const QString partial = fileName + QStringLiteral(".partial");
    try {
        grava(partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Não foi possível substituir o arquivo \"%1\".").arg(fileName));
    }
    if (!QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    }
}

void gravaDataSetXlsx(data::DataSet& ds, const QString& path, const QString& sheet, int columns)
{
    XlsxBook book(path, sheet);
    if (columns <= 0 || columns > ds.FieldCount())
        columns = ds.FieldCount();
    for (int c = 0; c < columns; ++c) {
        const data::Field& f = ds.Fields(c);
        const QString title = f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel;
        book.text(0, c, title, book.bold());
        book.width(c, std::max<double>(8, title.size() + 3));
    }
    ds.CheckBrowseMode();
    int row = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row)
        for (int c = 0; c < columns; ++c) {
            const data::Field& f = ds.Fields(c);
            // The field's type decides: a code held as text ("00123") stays text.
            writeValue(book, row, c, f.value(), &f, f.DisplayText());
        }
    book.close();
}

}  // namespace

void GravaDataSetExcel(data::DataSet& DataSet, const QString& Arquivo, const QString& Planilha, int Colunas)
{
    gravaSubstituindo(Arquivo, [&](const QString& partial) { gravaDataSetXlsx(DataSet, partial, Planilha, Colunas); });
}

// ---- grid export ----

QString SelecionaArquivoExportacao()
{
    ui::FileDialogOptions options;
    options.Title = QStringLiteral("Exportar dados do grid");
    options.Filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    QString fileName;
    if (!ui::dialogs().SaveFile(options, fileName) || fileName.isEmpty())
        return {};
    if (QFileInfo::exists(fileName)
        && ui::MessageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), ui::MsgDlgType::Confirmation,
                          ui::mbYesNo)
               != ui::mrYes)
        return {};
    return fileName;
}

void ExportaGridExcel(ui::GridTableView& Grid)
{
    const QString fileName = SelecionaArquivoExportacao();
    if (fileName.isEmpty())
        return;
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("XLS"))
        // The binary workbook of the old spreadsheets has no writer on this system.
        throw DataError(QStringLiteral("Exportação no formato XLS não disponível; escolha o formato XLSX."));
    if (ext != QLatin1String("XLSX"))
        throw DataError(QStringLiteral("Extensão de arquivo não suportada!"));

    gravaSubstituindo(fileName, [&](const QString& partial) { gravaGridXlsx(Grid, partial); });
    ui::MessageDlg(QStringLiteral("Exportação do grid concluída."), ui::MsgDlgType::Information, ui::mbOK);
}

// ---- PDF ----

QString JuntaArquivosPDF(const QStringList& Arquivos, const QString& Nome)
{
    // The name comes from callers that build it from document data: it may only name a
    // file, never a path elsewhere.
    if (Nome.isEmpty() || Nome == QLatin1String(".") || Nome == QLatin1String("..") || Nome.contains(QLatin1Char('/'))
        || Nome.contains(QLatin1Char('\\')))
        throw DataError(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(Nome));
    if (Arquivos.isEmpty())
        throw DataError(QStringLiteral("Nenhum arquivo PDF para juntar."));

    // A new file of the module's private folder under a random name (0600): never a name of
    // the shared temporary folder, never the output of an earlier merge (an input may be one).
    QString saida;
    try {
        saida = platform::files::NovoArquivoTrabalho(Nome);
    } catch (const platform::files::EArquivo& e) {
        throw DataError(QString::fromUtf8(e.what()));
    }
    try {
        std::vector<std::string> entradas;
        for (const QString& file : Arquivos) entradas.push_back(QFile::encodeName(file).toStdString());
        pdf::junta(entradas, QFile::encodeName(saida).toStdString());
        platform::files::ProtegeArquivo(saida);
    } catch (const std::exception& e) {
        QFile::remove(saida);
        throw DataError(QStringLiteral("Erro ao juntar os arquivos PDF: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return saida;
}

// ---- opening and printing ----

bool AbreArquivo(const QString& Arquivo)
{
    const QFileInfo info(Arquivo);
    if (!info.isFile())
        return false;
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

bool ImprimeArquivo(const QString& Arquivo)
{
    const QFileInfo info(Arquivo);
    if (!info.isFile())
        return false;
    // The name goes as one argument after "--", so that no name is read as an option.
    QProcess::startDetached(QStringLiteral("lp"), {QStringLiteral("--"), info.absoluteFilePath()});
    return true;
}

// ---- what this desktop does not have ----

bool ExecutaComoAdministrador(const QString& Programa, const QString& Parametros) { return false; }

void RegistraDLL(const QString& Programa, const QString& DLL, bool Registrar, bool Avisa)
{
    QLibrary library(DLL);
    // A file that cannot be loaded is no server to register: nothing happens.
    if (!library.load())
        return;
    const bool server = library.resolve("DllRegisterServer") != nullptr;
    library.unload();
    if (server) {
        ui::MessageDlg(QStringLiteral("Atenção não foi possível registrar a DLL %1").arg(DLL) + QLatin1Char('\r')
                           + QStringLiteral("Este sistema não registra servidores COM."),
                       ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    if (Avisa)
        ui::MessageDlg(QStringLiteral("DLL %1 registrada com sucesso!").arg(DLL), ui::MsgDlgType::Information, ui::mbOK);
}

void InstalaComponentesPDF(bool Avisa)
{
    if (Avisa)
        ui::MessageDlg(QStringLiteral("A junção de arquivos PDF faz parte do módulo: não há componentes a instalar."),
                       ui::MsgDlgType::Information, ui::mbOK);
}

QString RetornaDiretorioSistema() { return {}; }

QString LocalizaRegsvr32() { return {}; }

// ---- folders and files ----

QString RetornaPastaEspecial(int Pasta)
{
    switch (Pasta) {
    case CSIDL_DESKTOP: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_COMMON_APPDATA: {
        // The first data folder shared by every user.
        const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            if (dir != own)
                return dir;
        return {};
    }
    default: return {};
    }
}

QString RetornaPastaDadosComuns() { return RetornaPastaEspecial(CSIDL_COMMON_APPDATA); }

bool DLLCarregavel(const QString& Arquivo)
{
    QLibrary library(Arquivo);
    if (!library.load())
        return false;
    library.unload();
    return true;
}

QString LimpaNomeArquivo(const QString& Texto)
{
    QString out = Texto;
    for (QChar& ch : out)
        if (QStringLiteral("\"*/:<>?\\|").contains(ch))
            ch = QLatin1Char('-');
    return out;
}

// ---- the company ----

QImage RetornaLogotipoEmpresa()
{
    try {
        data::Query q;
        q.SQL.Add("SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA");
        q.SQL.Add(" WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA");
        q.Open();
        if (q.IsEmpty() || q.FieldByName("LOGOTIPO").IsNull())
            return {};
        QImage logo;
        logo.loadFromData(q.FieldByName("LOGOTIPO").AsBytes(), "BMP");
        return logo;
    } catch (const data::Abort&) {
        return {};
    } catch (const std::exception& e) {
        // The listing goes on without the logo, but a failing query is not "no logo":
        // whoever runs it is told why.
        ui::application().HandleException(e);
        return {};
    }
}

QString RetornaNomeEmpresa(double Empresa)
{
    if (Empresa <= 0)
        return QStringLiteral("<Todas>");
    data::Query q;
    q.SQL.Add("select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q.ParamByName("empresa").SetAsFloat(Empresa);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("NOME").AsString().toUpper();
}

}  // namespace U_NORVA
