/*
 * Prints or previews documents made from models stored in the database. The user picks a model,
 * the form builds one input per visible parameter, and the print or preview button runs executa,
 * which checks the user's access again, loads the model and sends it to relatorio or
 * documentoOffice. Both rebuild the list of queries in fontes_ and only then bind the inputs to
 * them, because binding reaches only queries already in that list. The stored SQL passes
 * exigeConsulta before it is opened. The entries without screen fill the same inputs and follow
 * the same path.
 */
#include "printing/U_ImprimeDocumento.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/data/Database.h"
#include "platform/data/Driver.h"
#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/office/DocumentoOffice.h"
#include "platform/report/ReportError.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QUrl>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

// The form last created, set in FormCreate and cleared by that same form's destructor.
TF_ImprimeDocumento* F_ImprimeDocumento = nullptr;

namespace modelos {

namespace {

// The path is made absolute first, since a file URL has no current folder to start from.
bool abrePadrao(const QString& arquivo)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath()));
}

// True means that the program was started, not that anything was printed: the process is detached,
// which is why imprimeDocumentos watches the queue instead.
bool imprimePadrao(const QString& arquivo)
{
    // The path goes as one argument: no name is read as an option or by a shell.
    return QProcess::startDetached(Saida::ProgramaImpressao,
                                   {QStringLiteral("--headless"), QStringLiteral("-p"), QFileInfo(arquivo).absoluteFilePath()});
}

// Counts the default printer's waiting jobs as the non-blank lines that lpstat lists. No default
// printer, a timeout or a failed command all count as 0, so a caller waiting for an empty queue
// goes on instead of hanging.
int TrabalhosNaFila()
{
    const QString impressora = QPrinterInfo::defaultPrinterName();
    if (impressora.isEmpty()) return 0;
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), impressora});
    // Ten seconds at most for the answer. The exit code is read only after a normal exit, as it
    // means nothing after a crash.
    if (!lpstat.waitForFinished(10000) || lpstat.exitStatus() != QProcess::NormalExit || lpstat.exitCode() != 0) {
        lpstat.kill();
        return 0;
    }
    int n = 0;
    // The output ends in a line break, so the split leaves an empty last piece: "a\nb\n" gives
    // three pieces and two jobs.
    for (const QByteArray& linha : lpstat.readAllStandardOutput().split('\n'))
        if (!linha.trimmed().isEmpty()) ++n;
    return n;
}

}  // namespace

// The operations that reach the desktop are replaceable functions and settings, so other code can
// put its own in their place and restauraPadroes can put these back.
std::function<bool(const QString&)> Saida::abre = abrePadrao;
std::function<bool(const QString&)> Saida::imprime = imprimePadrao;
QString Saida::ProgramaImpressao = QStringLiteral("soffice");
QString Saida::ProgramaFila = QStringLiteral("lp");
// Both waits are in milliseconds: half a second between looks at the queue, two minutes in all for
// one document.
int Saida::EsperaFila = 500;
int Saida::EsperaMaxima = 120000;
std::function<int()> Saida::trabalhosNaFila = TrabalhosNaFila;

// Repeats the initial values given above. A default changed in one place has to be changed in the
// other, or a restore would bring back a different setup.
void Saida::restauraPadroes()
{
    abre = abrePadrao;
    imprime = imprimePadrao;
    ProgramaImpressao = QStringLiteral("soffice");
    ProgramaFila = QStringLiteral("lp");
    EsperaFila = 500;
    EsperaMaxima = 120000;
    trabalhosNaFila = TrabalhosNaFila;
}

// Sends the files one by one and lets the queue empty after each, so that they come out in list
// order. After one timeout the waiting is given up for the rest of the list, and the user is told
// once.
void imprimeDocumentos(const QStringList& arquivos)
{
    bool espera = true;
    for (const QString& arquivo : arquivos) {
        Saida::imprime(arquivo);
        if (!espera) continue;
        // The wait blocks on purpose: nothing else may start printing meanwhile.
        int esperado = 0;
        do {
            // The pause comes before the first look, giving the job time to reach the queue. The
            // sleep may be 0, but the count below grows by at least 1, so the loop ends even with
            // EsperaFila at 0. With 500 and 120000 it makes at most 240 turns.
            QThread::msleep(std::max(0, Saida::EsperaFila));
            esperado += std::max(1, Saida::EsperaFila);
        } while (esperado < Saida::EsperaMaxima && Saida::trabalhosNaFila() > 0);
        // Reaching the limit is not enough: the queue is asked again, because it may have emptied
        // on the very last turn.
        if (esperado >= Saida::EsperaMaxima && Saida::trabalhosNaFila() > 0) {
            espera = false;
            ui::application().MessageBox(
                QStringLiteral("A fila da impressora não esvaziou a tempo; os documentos seguintes serão enviados sem esperar."),
                QStringLiteral(".:: Aviso ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
        }
    }
}

// Gives one filled document per record, query after query. Without queries the result is the model
// itself, once; with queries that have no records the result is empty and nothing is printed.
std::vector<QByteArray> preencheModelo(const QByteArray& modelo, const std::vector<data::DataSet*>& consultas)
{
    // Refused before any record is read: a model that is no document fills nothing.
    platform::office::formatoDoPacote(modelo);
    std::vector<QByteArray> documentos;
    // A model without queries has no fields to fill and is passed on byte for byte.
    if (consultas.empty()) {
        documentos.push_back(modelo);
        return documentos;
    }
    for (data::DataSet* q : consultas) {
        // A query already open is not run again, only moved back to its first record.
        if (!q->Active()) q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            std::map<QString, QString> valores;
            for (int i = 0; i < q->FieldCount(); ++i) {
                const data::Field& f = q->Fields(i);
                // Keys are put in upper case, so the filler can count on one form of each name.
                // Null becomes empty text and still has an entry in the map.
                valores[f.FieldName().toUpper()] = f.IsNull() ? QString() : f.AsString();
            }
            documentos.push_back(platform::office::preenche(modelo, valores));
        }
    }
    return documentos;
}

// Writes each document to a file of its own and returns the paths in the same order. The first
// keeps the model's name and the others get a number: three documents of "Contrato.docx" become
// "Contrato.docx", "Contrato_2.docx" and "Contrato_3.docx".
QStringList gravaDocumentos(const QString& nomeArquivo, const std::vector<QByteArray>& documentos)
{
    // The name comes from the model's row: only its last part names the file.
    const QString nome = QFileInfo(nomeArquivo.trimmed()).fileName();
    // A name ending in a slash has no last part and arrives here empty. The two dot names stand
    // for folders and cannot name a file.
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        throw data::DataError(QStringLiteral("O modelo não tem um nome de arquivo válido."));
    const QFileInfo info(nome);
    // The base keeps inner dots and the suffix is only what follows the last one: "a.b.docx"
    // splits into "a.b" and "docx", so its second file is "a.b_2.docx".
    const QString base = info.completeBaseName(), extensao = info.suffix();
    // Word opens these names with their macros enabled.
    if (extensao.compare(QLatin1String("docm"), Qt::CaseInsensitive) == 0 ||
        extensao.compare(QLatin1String("dotm"), Qt::CaseInsensitive) == 0)
        throw platform::office::EDocumentoOffice(
            "O modelo contém macros: documentos com macros (VBA, .docm/.dotm, Basic) não são aceitos.");
    QStringList arquivos;
    for (std::size_t i = 0; i < documentos.size(); ++i) {
        const QString n = i == 0 ? nome
                                 : base + QLatin1Char('_') + QString::number(i + 1) +
                                       (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao);
        // A new file of the module's private folder under a name of its own (0600): never a
        // name of the shared temporary folder, never the file of an earlier print.
        try {
            const QString caminho = platform::files::NovoArquivoTrabalho(n);
            platform::files::GravaArquivo(caminho, documentos[i]);
            arquivos << caminho;
        } catch (const platform::files::EArquivo& e) {
            // Passed on as a DataError, the type this module raises for its own failures. Files
            // already written for earlier documents stay where they are.
            throw data::DataError(QString::fromUtf8(e.what()));
        }
    }
    return arquivos;
}

// The one message for a model that cannot be used, shared by documents and reports; motivo carries
// the detail from the exception.
void avisaModeloInvalido(const QString& motivo)
{
    ui::application().MessageBox(QStringLiteral("Não foi possível acessar o modelo do documento.\r\n") + motivo,
                                 QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
}

// Throws unless the text is a single statement that returns rows and writes to no table. It
// prepares the statement and never executes it, so callers have to run this check before they open
// the query.
void exigeConsulta(const QString& sql, const QString& nome)
{
    // Built once, since two different tests below end in the same refusal.
    const data::DataError recusa(QStringLiteral("A consulta \"%1\" do modelo não é um único SELECT que apenas lê dados: ela não "
                                                "foi executada. Verifique o cadastro de modelos!")
                                     .arg(nome));
    // Takes the connection that the model's queries use, so the statement is prepared where it
    // will later run.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.SetText(sql);
    const std::string texto = q.SQL.Text().toStdString();
    // One statement: a ';' before the end, outside literals and comments, starts another.
    std::vector<data::sql::Token> tokens = data::sql::significantTokens(texto);
    while (!tokens.empty() && tokens.back().isOp(";")) tokens.pop_back();
    // Semicolons at the end were dropped from the token list only, and the text is left as it is.
    // "SELECT 1 FROM DUAL;" passes, while "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL" still has one
    // in the middle and is refused.
    for (const data::sql::Token& t : tokens)
        if (t.isOp(";")) throw recusa;
    data::Database* db = q.database();
    if (!db) throw data::DataError(QStringLiteral("Sem banco de dados para a consulta \"%1\" do modelo.").arg(nome));
    // The prepared statement tells what it touches; its text is never searched for words.
    const std::unique_ptr<data::Statement> st = db->connection().prepare(texto);
    // The reference points into the prepared statement, so st has to live as long as acesso is
    // used.
    const data::TableAccess& acesso = st->tables();
    // Doubt counts as a refusal: when the tables touched are not known, the query is turned down
    // just like one that writes.
    if (!st->returnsRows() || !acesso.known || !acesso.writes.empty()) throw recusa;
}

// Fills a text-device model and previews it, saves it as PDF or sends it to a queue. False has
// more than one meaning: the model is for another device, the printer choice was cancelled, or
// SavePdf returned false.
bool relatorioTexto(const QByteArray& modelo, const std::map<QString, data::DataSet*>& consultas, bool imprimir,
                    QWidget* parent)
{
    namespace report = platform::report;
    const report::ReportTemplate t = report::ReportTemplate::fromJson(modelo);
    if (t.device != report::ReportTemplate::Device::Text) return false;
    report::Pipelines pipelines;
    // The map holds plain pointers to the caller's datasets, which have to stay alive until the
    // printer is filled.
    for (const auto& [nome, ds] : consultas) pipelines[nome] = ds;
    report::TextPrinter tp;
    report::fillTextPrinter(t, pipelines, tp);
    tp.Title = t.name;
    // The preview gets a document converted from the text pages. No printer is asked for on this
    // path.
    if (!imprimir) {
        std::unique_ptr<framework::TF_Preview> previa(ui::CreateForm<framework::TF_Preview>());
        previa->Execute(std::make_shared<const report::Document>(tp.ToDocument()));
        return true;
    }
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(tp.Title);
    if (!report::PreviewHooks::choosePrinter(impressora, parent)) return false;
    // A PDF file chosen in the dialog is written directly. Only a real printer goes through the
    // queue program.
    if (impressora.outputFormat() == QPrinter::PdfFormat && !impressora.outputFileName().isEmpty())
        return tp.SavePdf(impressora.outputFileName());
    // A printer chosen without a name means the default one; with neither there is nowhere to send
    // the job, and the error is raised before the queue program is called.
    const QString fila = impressora.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName() : impressora.printerName();
    if (fila.isEmpty()) throw report::ReportError(QStringLiteral("Nenhuma impressora escolhida para o documento."));
    // At least one copy is sent, even if the dialog reports 0.
    tp.SendToQueue(fila, std::max(1, impressora.copyCount()), Saida::ProgramaFila);
    return true;
}

// Builds the report over the given datasets without copying them: they must outlive the report,
// because the pipelines only point to them. A model that cannot be read raises a ReportError,
// which relatorio turns into a message.
std::unique_ptr<platform::report::Report> montaRelatorio(const QByteArray& modelo,
                                                         const std::map<QString, data::DataSet*>& consultas)
{
    const platform::report::ReportTemplate t = platform::report::ReportTemplate::fromJson(modelo);
    platform::report::Pipelines pipelines;
    for (const auto& [nome, ds] : consultas) pipelines[nome] = ds;
    return platform::report::buildReport(t, pipelines);
}

}  // namespace modelos

namespace {

// Heights in pixels with no parameter on screen. The constructor starts from them and
// LimpaParametros returns to them, so CriaParametros can simply add.
constexpr int kAlturaGrupo = 25, kAlturaForm = 145;

// F3 in a parameter control clicks its lookup button.
class TeclaF3 : public QObject {
public:
    // The filter is a child of the control it watches and is deleted with it. The button is only
    // pointed to, not owned.
    TeclaF3(QObject* parent, ui::SpeedButton* botao) : QObject(parent), botao_(botao) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            ui::run([this] { botao_->Click(); });
            // True stops the key here, so the control does not handle F3 as well.
            return true;
        }
        return false;
    }

private:
    ui::SpeedButton* botao_;
};

// Ctrl+Enter in a list adds a line, as its hint says (the memo alone takes it for nothing).
class CtrlEnter : public QObject {
public:
    explicit CtrlEnter(ui::Memo* memo) : QObject(memo), memo_(memo) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Return and the keypad's Enter both count, but only with Ctrl held. Plain Enter is left
        // for the memo and the form to handle.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || !(k->modifiers() & Qt::ControlModifier)) return false;
        memo_->textCursor().insertBlock();
        return true;
    }

private:
    ui::Memo* memo_;
};

// The module's search dialog, made on first use when the shell has not made it.
framework::TF_PesquisaGlobal5& pesquisaGlobal()
{
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    return *framework::F_PesquisaGlobal5;
}

// The group box taking the focus (Tab into it) runs its enter handler.
class AoEntrar : public QObject {
public:
    AoEntrar(QObject* parent, std::function<void()> acao) : QObject(parent), acao_(std::move(acao)) {}
    // The event is only observed: false lets the box finish taking the focus.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) ui::run(acao_);
        return false;
    }

private:
    std::function<void()> acao_;
};

// Reads a number from typed or stored text, with blanks around it allowed: " 7 " gives 7 and "1.5"
// gives 1.5. Empty or unreadable text gives 0, so a 0 does not prove that one was typed.
double numero(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

// Builds the fixed controls, sets the SQL of the two member queries and connects the events. No
// query is opened here: the parameters come only when a model is chosen.
TF_ImprimeDocumento::TF_ImprimeDocumento(QObject* owner) : TF_Print_Form5(owner, QStringLiteral("F_ImprimeDocumento"))
{
    SetCaption(QStringLiteral("Impressão de Documentos"));
    SetClientSize(560, kAlturaForm);
    Panel_Documento = new ui::Panel(this, QStringLiteral("Panel_Documento"));
    Panel_Documento->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(Panel_Documento, ui::Align::Client);
    lblCodigo = new ui::Label(Panel_Documento, QStringLiteral("lblCodigo"));
    lblCodigo->SetCaption(QStringLiteral("Documento"));
    lblCodigo->setGeometry(8, 16, 70, 17);
    edtDocumento = new ui::Edit(Panel_Documento, QStringLiteral("edtDocumento"));
    edtDocumento->setGeometry(82, 12, 70, 23);
    btnDocumento = new ui::SpeedButton(Panel_Documento, QStringLiteral("btnDocumento"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa os modelos"));
    btnDocumento->setGeometry(154, 12, 24, 23);
    lblDocumento = new ui::Label(Panel_Documento, QStringLiteral("lblDocumento"));
    lblDocumento->SetAutoSize(false);
    lblDocumento->setGeometry(184, 16, 360, 17);
    lblDocumento->SetCaption(QStringLiteral("<Nenhum>"));
    ui::setFontColor(lblDocumento, ui::clNavy);
    QFont negrito = lblDocumento->font();
    negrito.setBold(true);
    lblDocumento->setFont(negrito);
    gbParametros = new QGroupBox(QStringLiteral("Parâmetros"), this);
    gbParametros->setObjectName(QStringLiteral("gbParametros"));
    gbParametros->setFixedHeight(kAlturaGrupo);
    ui::setAlign(gbParametros, ui::Align::Bottom, kAlturaGrupo);
    // A group box normally takes no focus. Without this policy Tab would skip it and the enter
    // handler would never run.
    gbParametros->setFocusPolicy(Qt::TabFocus);
    gbParametros->installEventFilter(new AoEntrar(gbParametros, [this] { gbParametrosEnter(gbParametros); }));

    // Internal parameters are left out, since the user is not asked for them, and ORDEM sets the
    // order of the controls on screen.
    qryParametros.SQL.Add("SELECT MODELO_DOCUMENTO.TIPO TIPO_MODELO,");
    qryParametros.SQL.Add("       MODELO_DOCUMENTO_PARAMETRO.*");
    qryParametros.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO, NORVA.MODELO_DOCUMENTO_PARAMETRO");
    qryParametros.SQL.Add(" WHERE MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO");
    qryParametros.SQL.Add("   AND NVL(MODELO_DOCUMENTO_PARAMETRO.PARAMETRO_INTERNO,0) = 0");
    qryParametros.SQL.Add("   AND MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO");
    qryParametros.SQL.Add(" ORDER BY MODELO_DOCUMENTO_PARAMETRO.ORDEM");
    Q_Reports.SQL.Add("SELECT *");
    Q_Reports.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO");
    Q_Reports.SQL.Add(" WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO");

    edtDocumento->OnEnter = [this](QObject*) { NovoDocumento.clear(); };
    edtDocumento->OnChange = [this](QObject*) { NovoDocumento = edtDocumento->Text(); };
    edtDocumento->OnExit = ui::method(this, &TF_ImprimeDocumento::edtDocumentoExit);
    // Enter and Tab confirm the code at once. When the field then loses the focus the handler runs
    // again, but it finds the same text and returns early.
    edtDocumento->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) edtDocumentoExit(s);
    };
    btnDocumento->OnClick = ui::method(this, &TF_ImprimeDocumento::btnDocumentoClick);
    // Closing the form releases the queries, even when the form object itself lives on.
    OnClose = [this](QObject*, ui::CloseAction&) { RemoveFontesDados(numero(edtDocumento->Text())); };
}

TF_ImprimeDocumento::~TF_ImprimeDocumento()
{
    // A newer form may have taken the global pointer, and then it must stay.
    if (F_ImprimeDocumento == this) F_ImprimeDocumento = nullptr;
}

void TF_ImprimeDocumento::FormCreate(QObject* Sender)
{
    TF_Print_Form5::FormCreate(Sender);
    F_ImprimeDocumento = this;
}

// Sender is what tells the two buttons apart: B_VisualizaClick prints only when it is B_Imprime,
// so a call with another sender gives a preview.
void TF_ImprimeDocumento::B_ImprimeClick(QObject* Sender) { B_VisualizaClick(Sender); }

void TF_ImprimeDocumento::B_VisualizaClick(QObject* Sender) { executa(Sender == B_Imprime); }

// A model that is unknown or closed to the user makes semTela throw, so executa is not reached.
void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const ParametrosDocumento& Params, QObject*)
{
    semTela(ID, Params);
    executa(true);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const ParametrosDocumento& Params, QObject*)
{
    semTela(ID, Params);
    executa(false);
}

// Plays the part of the user: types the code, leaves the field and fills the parameters. The exit
// handler is called by hand, and before the loop, because it creates the controls that the values
// go to.
void TF_ImprimeDocumento::semTela(double ID, const ParametrosDocumento& Params)
{
    // Fixed notation with no decimals writes the whole id, with no exponent for large values.
    edtDocumento->SetText(QString::number(ID, 'f', 0));
    edtDocumentoExit(edtDocumento);
    // A value goes to the control of its name; one without a control is ignored.
    for (const auto& [nome, valor] : Params) {
        QWidget* w = ControleParametro(nome);
        // The date control is tried before the plain edit, so that it is given a date and not free
        // text.
        if (auto* d = qobject_cast<ui::DateEdit*>(w)) d->SetDate(valor.toDate());
        else if (auto* e = qobject_cast<ui::Edit*>(w)) e->SetText(valor.toString());
        else if (auto* m = qobject_cast<ui::Memo*>(w)) m->SetText(valor.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

// ---- choosing the model ----

void TF_ImprimeDocumento::edtDocumentoExit(QObject*)
{
    // An unchanged code returns at once, which keeps the parameters already typed. A new code
    // drops the old queries and controls before the model is looked up.
    NovoDocumento = edtDocumento->Text();
    if (NovoDocumento == AntigoDocumento) return;
    RemoveFontesDados(numero(AntigoDocumento));
    AntigoDocumento = NovoDocumento;
    LimpaParametros();
    const QString id = NovoDocumento.trimmed();
    if (id.isEmpty()) return;
    const QVariant descricao = descricaoDoModelo(id);
    if (descricao.isNull()) {
        // Refused: the same id left again is checked again.
        AntigoDocumento.clear();
        lblDocumento->SetCaption(QStringLiteral("<Nenhum>"));
        ui::MessageDlg(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), ui::MsgDlgType::Warning, ui::mbOK);
        // Stops the caller as well: what would follow, such as executa after semTela, must not run
        // on a refused model.
        throw data::Abort();
    }
    lblDocumento->SetCaption(descricao.toString());
    // Reached only after the access check, so the parameters of a refused model are not shown.
    CriaParametros(numero(id));
}

// Returns the model's description, or null when the model does not exist or lies outside the
// user's groups; callers get the same answer for both. It serves as the access check in
// edtDocumentoExit and again in executa.
QVariant TF_ImprimeDocumento::descricaoDoModelo(const QString& id)
{
    // A user sees only the models in the folders of his document groups. The user's name is
    // compared as it is: as a LIKE pattern "_" and "%" in it would match other users' names.
    return U_NORVA::BuscaValor(
        QStringLiteral("NORVA.MODELO_DOCUMENTO MODELO, NORVA.GRUPO_DOCUMENTO_PASTA PASTA, NORVA.GRUPO_DOCUMENTO_USUARIO GRUPO"),
        QStringLiteral("MODELO.DESCRICAO"), QStringLiteral("MODELO.ID_MODELO_DOCUMENTO"),
        QStringLiteral("MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND PASTA.ID_GRUPO_DOCUMENTO = "
                       "GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO = TRIM(USER)"),
        id);
}

void TF_ImprimeDocumento::btnDocumentoClick(QObject* Sender)
{
    // The search applies the same group condition as descricaoDoModelo, so what it offers is what
    // the exit handler will accept.
    edtDocumento->setFocus();
    const QVariant r = pesquisaGlobal().Open(
        QStringLiteral("SELECT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\" "
                       "FROM NORVA.MODELO_DOCUMENTO MODELO, NORVA.GRUPO_DOCUMENTO_PASTA PASTA, NORVA.GRUPO_DOCUMENTO_USUARIO GRUPO "
                       "WHERE MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA "
                       "AND PASTA.ID_GRUPO_DOCUMENTO = GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO = TRIM(USER)"),
        1, 1, 2, framework::pgWordSearch, QString());
    // Nothing chosen: the current code and its parameters stay as they are.
    if (r.isNull()) return;
    edtDocumento->SetText(r.toString());
    edtDocumentoExit(Sender);
}

// ---- the parameter controls ----

void TF_ImprimeDocumento::LimpaParametros()
{
    // Only direct children are listed. Deleting a control deletes its own children too, and a
    // deeper list would still hold pointers to them.
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    gbParametros->setFixedHeight(kAlturaGrupo);
    ui::setAlign(gbParametros, ui::Align::Bottom, kAlturaGrupo);
    resize(width(), kAlturaForm);
}

// Creates a label, an input and, where asked, a lookup button for each visible parameter. topo is
// the current row's position and grupo the box's height. For a text followed by a list, topo goes
// 25, 50, 75 and grupo goes 25, 50, 75, 103, as a list takes a second row of 25 and 28 more of
// height.
void TF_ImprimeDocumento::CriaParametros(double ID)
{
    qryParametros.Close();
    qryParametros.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsFloat(ID);
    qryParametros.Open();
    if (qryParametros.IsEmpty()) return;
    const QScreen* tela = QGuiApplication::primaryScreen();
    // The tallest the form may get: the free screen height less 70, or practically no limit when
    // there is no screen to ask.
    const int limite = tela ? tela->availableGeometry().height() - 70 : 10000;
    int topo = 0, grupo = kAlturaGrupo;
    const auto cresce = [&](int quanto) {
        grupo += quanto;
        gbParametros->setFixedHeight(grupo);
        ui::setAlign(gbParametros, ui::Align::Bottom, grupo);
        // The form grows while the screen has room; beyond it only the group box does.
        if (limite >= height() + quanto) resize(width(), height() + quanto);
    };
    for (qryParametros.First(); !qryParametros.Eof(); qryParametros.Next()) {
        const QString nome = qryParametros.FieldByName(QStringLiteral("NOME")).AsString();
        // Compared in upper case, so "Caracter" and "CARACTER" create the same control.
        const QString tipo = qryParametros.FieldByName(QStringLiteral("TIPO")).AsString().toUpper();
        const int ordem = qryParametros.FieldByName(QStringLiteral("ORDEM")).AsInteger();
        const int tamanho = qryParametros.FieldByName(QStringLiteral("TAMANHO")).AsInteger();
        const bool pesquisa = qryParametros.FieldByName(QStringLiteral("PESQUISA_DESCRICAO")).AsInteger() == 1;
        topo += 25;
        cresce(25);
        // The object names tie a row's parts together: the input has the parameter's plain name,
        // and "lbl", "psq" and "lblPsq" mark its label, button and description. ControleParametro
        // and BuscaDescricaoParametro find them by these names.
        auto* rotulo = new ui::Label(gbParametros, QStringLiteral("lbl") + nome);
        rotulo->SetAutoSize(false);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rotulo->SetCaption(qryParametros.FieldByName(QStringLiteral("LABEL")).AsString());
        rotulo->setGeometry(2, topo + 3, 100, 17);
        rotulo->show();
        QWidget* valor = nullptr;
        // A type that none of these branches knows gets a label and no input, so valor stays null
        // and the steps below test for it.
        if (tipo == QStringLiteral("CARACTER") || tipo == QStringLiteral("NUMÉRICO")) {
            auto* e = new ui::Edit(gbParametros, nome);
            e->SetText(qryParametros.FieldByName(QStringLiteral("VALOR_DEFAULT")).AsString());
            e->setGeometry(104, topo, tamanho, 23);
            valor = e;
        } else if (tipo == QStringLiteral("DATA")) {
            auto* d = new ui::DateEdit(gbParametros, nome);
            d->SetDate(QDate::currentDate());
            d->setGeometry(104, topo, tamanho, 23);
            valor = d;
        } else if (tipo == QStringLiteral("LISTA DE VALORES")) {
            auto* m = new ui::Memo(gbParametros, nome);
            m->setGeometry(104, topo, tamanho, 50);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setToolTip(QStringLiteral("Pressione Ctrl+ENTER para adicionar itens"));
            m->installEventFilter(new CtrlEnter(m));
            valor = m;
            // Moves to the list's second row, so that the next parameter starts below it. The
            // lookup button later goes back by the same 25 to stand beside the list's top.
            topo += 25;
            cresce(28);
        }
        if (valor) {
            // ORDEM is kept on the control because a list's lines are stored in NORVA.CLAUSULA_IN
            // under this number.
            valor->setProperty("Tag", ordem);
            valor->show();
        }
        int esquerda = valor ? 104 + tamanho : 104;
        if (!pesquisa) continue;
        esquerda += 2;
        auto* botao = new ui::SpeedButton(gbParametros, QStringLiteral("psq") + nome, QStringLiteral("..."),
                                          QStringLiteral("Pesquisa (F3)"));
        botao->setProperty("Tag", ordem);
        botao->setGeometry(esquerda, topo, 24, 23);
        botao->show();
        if (tipo == QStringLiteral("LISTA DE VALORES")) {
            botao->move(esquerda, topo - 25);
            // The name is captured by value: the loop moves on to other rows long before the
            // button is clicked.
            botao->OnClick = [this, nome](QObject*) { PesquisaListaValores(nome); };
        } else {
            auto* descricao = new ui::Label(gbParametros, QStringLiteral("lblPsq") + nome);
            descricao->SetCaption(QString());
            descricao->setProperty("Tag", ordem);
            ui::setFontColor(descricao, ui::clNavy);
            QFont f = descricao->font();
            f.setBold(true);
            descricao->setFont(f);
            descricao->move(esquerda + 25, topo + 3);
            descricao->show();
            botao->OnClick = [this, nome](QObject*) { PesquisaParametro(nome); };
            // Leaving a plain edit refreshes its description. Date controls are left out, since
            // they would pass the cast to Edit as well.
            if (auto* e = qobject_cast<ui::Edit*>(valor); e && !qobject_cast<ui::DateEdit*>(valor))
                e->OnExit = [this, nome](QObject*) { BuscaDescricaoParametro(nome); };
        }
        if (valor) valor->installEventFilter(new TeclaF3(valor, botao));
    }
}

void TF_ImprimeDocumento::gbParametrosEnter(QObject*)
{
    // The box passes the focus on to its first parameter; without any it keeps it.
    if (!gbParametros->hasFocus()) return;
    // Labels and buttons fail both casts and are passed over, as are disabled inputs.
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if ((qobject_cast<ui::Edit*>(w) || qobject_cast<ui::Memo*>(w)) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Finds the input of a parameter by name, ignoring case, because the same name may be written
// differently in the SQL. A label or button of that name does not count. Null means that the
// parameter has no input, and callers test for it.
QWidget* TF_ImprimeDocumento::ControleParametro(const QString& Nome) const
{
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->objectName().compare(Nome, Qt::CaseInsensitive) == 0 &&
            (qobject_cast<ui::Edit*>(w) || qobject_cast<ui::Memo*>(w)))
            return w;
    return nullptr;
}

// ---- lookups ----

QString TF_ImprimeDocumento::ComandoSQLParametro(double ID, const QString& Nome)
{
    // Fetches the lookup statement tied to one parameter of the model. An empty result means that
    // the parameter has none.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT Q.COMANDO_SQL");
    q.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO_QUERY Q,");
    q.SQL.Add("       NORVA.MODELO_DOCUMENTO_PARAMETRO P");
    q.SQL.Add(" WHERE Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY");
    q.SQL.Add("   AND upper(P.NOME) = upper(:NOME)");
    q.SQL.Add("   AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO");
    q.ParamByName(QStringLiteral("NOME")).SetAsString(Nome);
    q.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsFloat(ID);
    q.Open();
    const QString sql = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("COMANDO_SQL")).AsString();
    // Checked at the source, so the lookups that use this method receive only text that has
    // passed.
    if (!sql.isEmpty()) modelos::exigeConsulta(sql, Nome);
    return sql;
}

// Opens the search for one parameter and writes the chosen code into its input. SetText does not
// take the focus away, so the description is refreshed by an explicit call.
void TF_ImprimeDocumento::PesquisaParametro(const QString& Nome)
{
    auto* e = qobject_cast<ui::Edit*>(ControleParametro(Nome));
    const QString sql = ComandoSQLParametro(numero(edtDocumento->Text()), Nome);
    if (!e || sql.isEmpty()) return;
    const QVariant r = pesquisaGlobal().Open(sql, 1, 1, 2, framework::pgWordSearch, QString());
    if (!r.isNull()) {
        e->SetText(r.toString());
        BuscaDescricaoParametro(Nome);
    }
    e->setFocus();
}

// Adds one chosen value to a list parameter. The lists typed so far are stored first, then the
// lookup's parameters are bound, and only then does the dialog open, since its statement may
// depend on both.
void TF_ImprimeDocumento::PesquisaListaValores(const QString& Nome)
{
    auto* memo = qobject_cast<ui::Memo*>(ControleParametro(Nome));
    const QString sql = ComandoSQLParametro(numero(edtDocumento->Text()), Nome);
    if (!memo || sql.isEmpty()) return;
    // The lookup reads the lists typed so far from NORVA.CLAUSULA_IN.
    for (ui::Memo* m : gbParametros->findChildren<ui::Memo*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int chave = m->property("Tag").toInt();
        // The key is emptied before its lines go in, so lines removed from the memo since the last
        // search do not come back.
        U_NORVA::LimpaClausulaIn(chave);
        for (const QString& linha : m->Lines())
            if (!linha.trimmed().isEmpty()) U_NORVA::InsereClausulaIn(chave, linha);
    }
    // ":NAME" in the lookup names another parameter: its value is bound, never written into
    // the statement. The dialog keeps the values across the text it wraps the lookup in.
    data::Query& pesquisa = pesquisaGlobal().Query;
    pesquisa.Close();
    pesquisa.SQL.SetText(sql);
    for (int i = 0; i < pesquisa.GetParams().Count(); ++i) {
        data::Param& p = pesquisa.GetParams()[i];
        QWidget* w = ControleParametro(p.Name());
        if (auto* d = qobject_cast<ui::DateEdit*>(w)) {
            if (d->Date().isValid()) p.SetAsDate(d->Date());
            else p.Clear();
        } else if (auto* e = qobject_cast<ui::Edit*>(w)) {
            p.SetAsString(e->Text());
        } else if (auto* m = qobject_cast<ui::Memo*>(w)) {
            // A scalar parameter can take one value only, so a list gives its first line, or an
            // empty text when it has none.
            p.SetAsString(m->Lines().value(0));
        }
    }
    const QVariant r = pesquisaGlobal().Open(sql, 1, 2, 3, framework::pgWordSearch, QString());
    // Appended to the list, while PesquisaParametro replaces the text of its input.
    if (!r.isNull()) memo->Add(r.toString());
    memo->setFocus();
}

// Shows the description that belongs to the typed code. The lookup is opened once to learn its
// first column's name and again, wrapped in a filter on that column, to find the row.
void TF_ImprimeDocumento::BuscaDescricaoParametro(const QString& Nome)
{
    auto* rotulo = gbParametros->findChild<ui::Label*>(QStringLiteral("lblPsq") + Nome, Qt::FindDirectChildrenOnly);
    auto* e = qobject_cast<ui::Edit*>(ControleParametro(Nome));
    if (!rotulo || !e) return;
    if (e->Text().trimmed().isEmpty()) {
        rotulo->SetCaption(QString());
        return;
    }
    const QString sql = ComandoSQLParametro(numero(edtDocumento->Text()), Nome);
    if (sql.isEmpty()) return;
    data::Query colunas(QStringLiteral("Data_Base"));
    colunas.SQL.SetText(sql);
    colunas.Open();
    // The description is the second column, so a lookup with a single column has none to show.
    if (colunas.FieldCount() < 2) {
        rotulo->SetCaption(QString());
        return;
    }
    // The typed text is bound: it never becomes part of the statement.
    data::Query q(QStringLiteral("Data_Base"));
    // With CODIGO as first column the filter reads WHERE to_char("CODIGO") = :VALOR_DIGITADO. The
    // quotes keep the name exactly as the query returned it, and to_char lets a numeric code be
    // compared with typed text.
    q.SQL.SetText(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE to_char(\"") +
                  colunas.Fields(0).FieldName() + QStringLiteral("\") = :VALOR_DIGITADO"));
    q.ParamByName(QStringLiteral("VALOR_DIGITADO")).SetAsString(e->Text());
    q.Open();
    rotulo->SetCaption(q.IsEmpty() ? QString() : q.Fields(1).AsString());
}

// ---- the run-time queries ----

void TF_ImprimeDocumento::CriaFontesDados(const QString&, double ID)
{
    // Builds one query per stored statement of the model and gives each parameter its type and
    // default. It adds to fontes_ without clearing it, so callers run RemoveFontesDados first or
    // the old queries would remain.
    data::Query consultas(QStringLiteral("Data_Base"));
    consultas.SQL.Add("SELECT /*PRG #7730*/ Q.ID_MODELO_DOCUMENTO_QUERY,");
    consultas.SQL.Add("       Q.NOME,");
    consultas.SQL.Add("       Q.COMANDO_SQL,");
    consultas.SQL.Add("       QM.NOME NOME_MASTER");
    consultas.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO_QUERY Q,");
    consultas.SQL.Add("       NORVA.MODELO_DOCUMENTO_QUERY QM");
    consultas.SQL.Add(" WHERE Q.ID_MODELO_DOCUMENTO = :1");
    consultas.SQL.Add("   AND NVL(Q.PESQUISA,0) = 0");
    consultas.SQL.Add("   AND QM.ID_MODELO_DOCUMENTO_QUERY(+) = Q.ID_QUERY_MASTER");
    // Queries without a master sort as 0 and so are created before those that depend on one.
    consultas.SQL.Add(" ORDER BY NVL(Q.ID_QUERY_MASTER,0)");
    consultas.ParamByName(QStringLiteral("1")).SetAsFloat(ID);
    consultas.Open();
    data::Query parametros(QStringLiteral("Data_Base"));
    parametros.SQL.Add("SELECT /*PRG #7730*/ * FROM NORVA.MODELO_DOCUMENTO_PARAMETRO WHERE ID_MODELO_DOCUMENTO = :1");
    parametros.ParamByName(QStringLiteral("1")).SetAsFloat(ID);
    parametros.Open();
    for (consultas.First(); !consultas.Eof(); consultas.Next()) {
        const QString nome = consultas.FieldByName(QStringLiteral("NOME")).AsString();
        const QString sql = consultas.FieldByName(QStringLiteral("COMANDO_SQL")).AsString();
        modelos::exigeConsulta(sql, nome);
        auto q = std::make_unique<data::Query>(QStringLiteral("Data_Base"));
        q->SQL.SetText(sql);
        // The parameter list is walked again from its start for each query, since a name may
        // appear in more than one of them.
        for (parametros.First(); !parametros.Eof(); parametros.Next()) {
            data::Param* p = nullptr;
            const QString nomeParametro = parametros.FieldByName(QStringLiteral("NOME")).AsString();
            for (data::Param& candidato : q->GetParams())
                if (candidato.Name().compare(nomeParametro, Qt::CaseInsensitive) == 0) {
                    p = &candidato;
                    break;
                }
            // A parameter of the model that this query does not use.
            if (!p) continue;
            // The exact type texts type the parameter; any other leaves it as the SQL has it.
            const QString tipo = parametros.FieldByName(QStringLiteral("TIPO")).AsString();
            if (tipo == QStringLiteral("Caracter")) p->DataType = data::FieldType::String;
            else if (tipo == QStringLiteral("Numérico")) p->DataType = data::FieldType::Float;
            else if (tipo == QStringLiteral("Data")) p->DataType = data::FieldType::DateTime;
            if (parametros.FieldByName(QStringLiteral("PARAMETRO_INTERNO")).AsInteger() != 0) {
                // No default for an internal one: null, so that its query still runs.
                p->Clear();
                continue;
            }
            const QString padrao = parametros.FieldByName(QStringLiteral("VALOR_DEFAULT")).AsString();
            // Remembered because setting a value may change the type. It is put back below, since
            // AtribuiParametros later decides by the declared type.
            const data::FieldType t = p->DataType;
            // An empty numeric default falls through to the text branch instead of becoming 0.
            if (t == data::FieldType::Float && !padrao.trimmed().isEmpty()) p->SetAsFloat(numero(padrao));
            else if (t == data::FieldType::DateTime)
                p->SetAsDateTime(QDateTime(QDate::fromString(padrao.trimmed(), QStringLiteral("dd/MM/yyyy")), QTime()));
            else p->SetAsString(padrao);
            p->DataType = t;
        }
        fontes_.emplace_back(nome, std::move(q));
    }
}

void TF_ImprimeDocumento::AtribuiParametros(const QString&, double)
{
    // Puts the values on screen into the queries made by CriaFontesDados. It closes each query
    // first, so that the next Open runs with the new values.
    for (auto& [nome, q] : fontes_) {
        q->Close();
        for (data::Param& p : q->GetParams()) {
            QWidget* w = ControleParametro(p.Name());
            // Without an input, the default or null set by CriaFontesDados stays in force;
            // internal parameters normally end up here.
            if (!w) continue;
            const data::FieldType t = p.DataType;
            auto* d = qobject_cast<ui::DateEdit*>(w);
            if (t == data::FieldType::DateTime && d) {
                p.SetAsDateTime(QDateTime(d->Date(), QTime()));
                continue;
            }
            const QString texto = d ? d->Text() : qobject_cast<ui::Edit*>(w) ? qobject_cast<ui::Edit*>(w)->Text()
                                                                             : qobject_cast<ui::Memo*>(w)->Lines().join(QLatin1Char('\n'));
            bool ok = false;
            const double v = texto.trimmed().toDouble(&ok);
            // Text that does not read as a number is passed on as typed, even for a numeric
            // parameter, instead of turning silently into 0.
            if (t == data::FieldType::Float && ok) p.SetAsFloat(v);
            else p.SetAsString(texto);
        }
    }
    // A list reaches the SQL through NORVA.CLAUSULA_IN under its ORDEM, one line a row.
    for (ui::Memo* m : gbParametros->findChildren<ui::Memo*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int chave = m->property("Tag").toInt();
        // Emptied first, so that only the current lines count, even when the same model is printed
        // twice.
        U_NORVA::LimpaClausulaIn(chave);
        for (const QString& linha : m->Lines())
            if (!linha.isEmpty()) U_NORVA::InsereClausulaIn(chave, linha);
    }
}

void TF_ImprimeDocumento::RemoveFontesDados(double)
{
    // The list owns its queries, so clearing it destroys them. No report or dataset pointer taken
    // from it may be used afterwards.
    fontes_.clear();
}

// ---- printing and previewing ----

void TF_ImprimeDocumento::executa(bool imprimir)
{
    // Common end of the buttons and of the entries without screen: checks, loads the model's row,
    // then hands over by type.
    if (edtDocumento->Text().trimmed().isEmpty()) {
        ui::application().MessageBox(QStringLiteral("Informe um modelo antes !!!"), QStringLiteral(".:: Advertência ::."),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // The group check holds for every way in: the buttons, and a second call of the entries
    // without screen, whose field already holds the refused id.
    if (descricaoDoModelo(edtDocumento->Text().trimmed()).isNull()) {
        ui::MessageDlg(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    const double id = numero(edtDocumento->Text());
    try {
        Q_Reports.Close();
        Q_Reports.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsFloat(id);
        Q_Reports.Open();
        // Thrown only to reach the handler just below, so that a missing row and a failed query
        // give the same message.
        if (Q_Reports.IsEmpty()) throw data::DataError(QStringLiteral("sem modelo"));
    } catch (const data::DataError&) {
        ui::application().MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"),
                                     QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // Drops the queries when executa ends, also by an exception. They have to last until then,
    // because the report reads from them while it prints or previews.
    struct Remove {
        TF_ImprimeDocumento& f;
        double id;
        ~Remove() { f.RemoveFontesDados(id); }
    } remove{*this, id};
    // Only type "R" is a report; any other value is handled as an office document.
    if (Q_Reports.FieldByName(QStringLiteral("TIPO")).AsString().trimmed() == QLatin1String("R")) relatorio(imprimir, id);
    else documentoOffice(imprimir, id);
}

void TF_ImprimeDocumento::documentoOffice(bool imprimir, double ID)
{
    // Cleared first, so a model refused below does not leave the files of the previous print in
    // the list.
    Documentos.clear();
    RemoveFontesDados(ID);
    CriaFontesDados(QStringLiteral("D"), ID);
    AtribuiParametros(QStringLiteral("D"), ID);
    // Only queries without a master give documents, one for each of their records. The detail
    // queries stay in fontes_ but are not passed on to be filled.
    data::Query topo(QStringLiteral("Data_Base"));
    topo.SQL.Add("SELECT /*PRG #7730*/ Q.NOME");
    topo.SQL.Add("  FROM NORVA.MODELO_DOCUMENTO_QUERY Q");
    topo.SQL.Add(" WHERE Q.ID_MODELO_DOCUMENTO = :1");
    topo.SQL.Add("   AND NVL(Q.PESQUISA,0) = 0");
    topo.SQL.Add("   AND NVL(Q.ID_QUERY_MASTER,0) = 0");
    topo.ParamByName(QStringLiteral("1")).SetAsFloat(ID);
    topo.Open();
    std::vector<data::DataSet*> consultas;
    // The rows bring only names, so each one is matched, ignoring case, to its query in fontes_,
    // which keeps ownership. With no match at all the model is issued once, unfilled.
    for (topo.First(); !topo.Eof(); topo.Next())
        for (auto& [nome, q] : fontes_)
            if (nome.compare(topo.FieldByName(QStringLiteral("NOME")).AsString(), Qt::CaseInsensitive) == 0) consultas.push_back(q.get());
    // Filling and saving share one handler for an unusable model. Other errors, such as a failing
    // query, go on to the caller.
    try {
        Documentos = modelos::gravaDocumentos(
            Q_Reports.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString(),
            modelos::preencheModelo(Q_Reports.FieldByName(QStringLiteral("MODELO")).AsBytes(), consultas));
    } catch (const platform::office::EDocumentoOffice& e) {
        modelos::avisaModeloInvalido(QString::fromUtf8(e.what()));
        return;
    }
    if (imprimir) modelos::imprimeDocumentos(Documentos);
    else
        for (const QString& arquivo : Documentos) modelos::Saida::abre(arquivo);
    ui::application().MessageBox(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."),
                                 ui::MB_OK | ui::MB_ICONINFORMATION);
}

// Unlike documentoOffice, it opens all the model's queries up front and hands them to the report
// by name, masters and details alike.
void TF_ImprimeDocumento::relatorio(bool imprimir, double ID)
{
    RemoveFontesDados(ID);
    CriaFontesDados(QStringLiteral("R"), ID);
    AtribuiParametros(QStringLiteral("R"), ID);
    std::map<QString, data::DataSet*> consultas;
    for (auto& [nome, q] : fontes_) {
        q->Open();
        consultas[nome] = q.get();
    }
    std::unique_ptr<platform::report::Report> r;
    const QByteArray modelo = Q_Reports.FieldByName(QStringLiteral("MODELO")).AsBytes();
    bool texto = false;
    try {
        // Read here just to learn the device, since text models are printed by another route. A
        // model that cannot be parsed is reported before any printer is involved.
        texto = platform::report::ReportTemplate::fromJson(modelo).device == platform::report::ReportTemplate::Device::Text;
        if (!texto) r = modelos::montaRelatorio(modelo, consultas);
    } catch (const platform::report::ReportError& e) {
        modelos::avisaModeloInvalido(QString::fromUtf8(e.what()));
        return;
    }
    // The printer's own errors are no fault of the model: they reach the error form.
    if (texto) {
        modelos::relatorioTexto(modelo, consultas, imprimir, this);
        return;
    }
    if (imprimir) {
        r->Device = platform::report::Report::DeviceType::Printer;
        // The user confirms the printer even when the call came through the entry without screen.
        r->ShowPrintDialog = true;
        r->Print(this);
    } else {
        Preview(this, *r);
    }
}

}  // namespace printing
