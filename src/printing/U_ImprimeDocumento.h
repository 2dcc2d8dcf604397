#pragma once
// "Impressão de Documentos": the document models users keep in NORVA.MODELO_DOCUMENTO. A
// model declares its parameters (shown as controls built when the model is chosen) and its
// queries (fed by the parameters as bound values); a report model ("R") is a template of the
// report platform over those queries, any other model is a DOCX or ODT document filled once
// per record of its top-level queries, its "<<FIELD>>" placeholders replaced by the record's
// values. The filled documents go to the temporary folder and are opened (preview) or printed
// through the desktop.

#include "framework/C_Print_Form5.h"

#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"

#include <QByteArray>
#include <QGroupBox>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace printing {

// The named values a caller hands the engine for the model's parameters.
using ParametrosDocumento = std::vector<std::pair<QString, QVariant>>;

// What the model engine and the CT-e companion form share.
namespace modelos {

// Where a filled document goes: opened by the desktop's application for its type, or printed.
// The defaults open through QDesktopServices and print with the office program named by
// ProgramaImpressao; tests and the walk put their own here.
struct Saida {
    static std::function<bool(const QString& arquivo)> abre;
    static std::function<bool(const QString& arquivo)> imprime;
    // The program that prints a DOCX or ODT without showing it (LibreOffice's).
    static QString ProgramaImpressao;
    // The spool wait after each printed document: EsperaFila milliseconds, then again while
    // the printer's queue holds jobs (anyone's), up to EsperaMaxima in all.
    static int EsperaFila;
    static int EsperaMaxima;
    // The program that takes a text model's raw pages to the printer's queue.
    static QString ProgramaFila;
    // The jobs in the default printer's queue; 0 when it cannot be read.
    static std::function<int()> trabalhosNaFila;
    static void restauraPadroes();
};

// Prints the documents in order, each after the queue emptied of the one before. A queue
// that does not empty within the bound is told once and not waited for again.
void imprimeDocumentos(const QStringList& arquivos);

// One document per record of each query (the top-level ones), or one unfilled copy when the
// model has none. EDocumentoOffice when the model is no DOCX or ODT; nothing is written then.
std::vector<QByteArray> preencheModelo(const QByteArray& modelo, const std::vector<platform::data::DataSet*>& consultas);

// Writes the documents to the temporary folder under the model's file name (the second and
// later ones numbered before the extension); their paths. EDocumentoOffice, before anything
// is written, for a name Word opens with macros enabled (.docm, .dotm).
QStringList gravaDocumentos(const QString& nomeArquivo, const std::vector<QByteArray>& documentos);

// The box for a model that cannot be filled: nothing was written.
void avisaModeloInvalido(const QString& motivo);

// A model's SQL is kept by users, not by the program: it runs only when the engine, having
// prepared it, finds one query that reads and nothing else (no write, no routine call). A
// DataError naming the model's query otherwise; nothing has run then.
void exigeConsulta(const QString& sql, const QString& nome);

// A report model drawn on a matrix printer's grid: previewed as its pages, or printed on the
// printer the print dialog chose (as raw text to its queue, or into the PDF file it named).
// False when the template is a graphic one (nothing done) or the dialog was cancelled.
bool relatorioTexto(const QByteArray& modelo, const std::map<QString, platform::data::DataSet*>& consultas, bool imprimir,
                    QWidget* parent);

// The report of a report model over the named queries; ReportError when the template is wrong.
std::unique_ptr<platform::report::Report> montaRelatorio(const QByteArray& modelo,
                                                         const std::map<QString, platform::data::DataSet*>& consultas);

}  // namespace modelos

class TF_ImprimeDocumento : public framework::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_ImprimeDocumento(QObject* owner = nullptr);
    ~TF_ImprimeDocumento() override;

    platform::ui::Panel* Panel_Documento = nullptr;
    platform::ui::Label* lblCodigo = nullptr;
    platform::ui::Edit* edtDocumento = nullptr;
    platform::ui::Label* lblDocumento = nullptr;
    platform::ui::SpeedButton* btnDocumento = nullptr;
    QGroupBox* gbParametros = nullptr;

    platform::data::Query& qryParametros = Own<platform::data::Query>(QStringLiteral("qryParametros"), QStringLiteral("Data_Base"));
    platform::data::Query& Q_Reports = Own<platform::data::Query>(QStringLiteral("Q_Reports"), QStringLiteral("Data_Base"));

    QString NovoDocumento;
    QString AntigoDocumento;
    // The files the last office run wrote, in order.
    QStringList Documentos;

    void FormCreate(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;

    void ImprimeDocumentoSemTela(double ID, const ParametrosDocumento& Params, QObject* Sender);
    void VisualizaDocumentoSemTela(double ID, const ParametrosDocumento& Params, QObject* Sender);

    void edtDocumentoExit(QObject* Sender);
    void btnDocumentoClick(QObject* Sender);
    // The focus entering the parameter box goes on to its first parameter control.
    void gbParametrosEnter(QObject* Sender);

    void CriaParametros(double ID);
    void LimpaParametros();
    void CriaFontesDados(const QString& Tipo, double ID);
    void AtribuiParametros(const QString& Tipo, double ID);
    void RemoveFontesDados(double ID);
    // The value control of a parameter (an Edit, DateEdit or Memo), or null.
    QWidget* ControleParametro(const QString& Nome) const;

private:
    // The description of model `id` when it lies in a folder of one of the user's document
    // groups; null otherwise.
    static QVariant descricaoDoModelo(const QString& id);
    // The model chosen and the values put in their controls, as the entries without screen do.
    void semTela(double ID, const ParametrosDocumento& Params);
    void executa(bool imprimir);
    void documentoOffice(bool imprimir, double ID);
    void relatorio(bool imprimir, double ID);
    QString ComandoSQLParametro(double ID, const QString& Nome);
    void PesquisaParametro(const QString& Nome);
    void PesquisaListaValores(const QString& Nome);
    void BuscaDescricaoParametro(const QString& Nome);
    // The run-time queries of the current run, by query name.
    std::vector<std::pair<QString, std::unique_ptr<platform::data::Query>>> fontes_;
};

extern TF_ImprimeDocumento* F_ImprimeDocumento;

}  // namespace printing
