// The document-model engine and the CT-e companion form on the seeded demo database: a
// model's parameters as controls that feed its query, the office documents filled one per
// record and handed to the desktop, a model that is no document refused with nothing
// written, the commitment term as a report model, and the companions of a trip's CT-e.

#include "erp/seed/Seed.h"
#include "erp/seed/SeedModelos.h"
#include "erp/seed/SeedViagem.h"
#include "support/ArquivosAbertos.h"
#include "support/ErpFixture.h"
#include "support/SeedTemplate.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/office/DocumentoOffice.h"
#include "platform/report/PageModel.h"
#include "platform/report/PreviewHooks.h"
#include "printing/U_ImprimeDocumento.h"
#include "printing/U_eDocImpressaoDocumentos.h"

#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using printing::TF_ImprimeDocumento;

// Neither model comes from the seed: modeloLista() inserts the first, and the refusal test inserts
// the second once per case.
constexpr int kModeloLista = 9901, kModeloQuebrado = 9902;

// A file that cannot be opened gives a marker text with its path, so a failed comparison names the
// file.
QString textoDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<sem arquivo %1>").arg(caminho);
    return platform::office::texto(f.readAll());
}

// Fixture for the document form: it seeds the database, sends temporary files to a folder of its
// own and replaces printing with a list. Tests insert their models before calling criar(), then
// drive the form through its controls and read the outcome from dialogs, abertos and impressos.
class Modelos : public testsupport::ErpFixture {
protected:
    Modelos()
    {
        // One folder serves all tests of the process. Documents left by an earlier test are
        // therefore deleted below, or arquivosNoTemporario() would not start empty.
        static QTemporaryDir pasta;
        // The former value is kept for the destructor, because the environment belongs to the
        // whole process.
        tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toLocal8Bit());
        temp = pasta.path();
        erp::SeedOptions o;
        o.invoices = 20;
        testsupport::seedDemo(*conn, o);
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        for (const QString& f : QDir(temp).entryList({"*.docx", "*.odt"}, QDir::Files)) QFile::remove(QDir(temp).filePath(f));
        // Nothing reaches a printer: the path is noted and the job reported as accepted. The hook
        // holds this fixture, so the destructor has to remove it.
        printing::modelos::Saida::imprime = [this](const QString& arquivo) {
            impressos << arquivo;
            return true;
        };
    }
    ~Modelos() override
    {
        printing::modelos::Saida::restauraPadroes();
        if (form) form->Free();
        // qgetenv gives an empty array both for an unset and for an empty variable, so an empty
        // TMPDIR comes back as unset.
        if (tmpdirAntes.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmpdirAntes);
    }

    // A DOCX listing the CT-e numbers typed in its list parameter, of the company and up to
    // the date typed in the others, under the title typed.
    void modeloLista()
    {
        // The field markers are written with escaped angle brackets, as they stand inside XML.
        // Read back as text they are <<TITULO>> and <<NUMERO_DOCUMENTO>>.
        exec("INSERT INTO NORVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, NOME_ARQUIVO, "
             "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:1, 'Lista de CT-e', 'W', :2, 'lista.docx', 9801)",
             {data::Value(kModeloLista),
              data::Value(data::Blob{erp::docxDeParagrafos({"<w:p><w:r><w:t>&lt;&lt;TITULO&gt;&gt; "
                                                            "&lt;&lt;NUMERO_DOCUMENTO&gt;&gt;</w:t></w:r></w:p>"})})});
        // The typed list is read from CLAUSULA_IN under key 41, the same number as the order of
        // NOTAS below; keep the two equal. Adding 1 to DATA_BASE takes in documents issued at any
        // hour of that day. The INTERNO condition holds only when that parameter is bound as null
        // or 'x': its default 'y' would leave no record.
        exec("INSERT INTO NORVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, PESQUISA) "
             "VALUES (99011, :1, 'LINHAS', :2, 0)",
             {data::Value(kModeloLista),
              data::Value("SELECT :TITULO TITULO, C.NUMERO_DOCUMENTO FROM NORVA_FIS.CTE C "
                          "WHERE TO_CHAR(C.NUMERO_DOCUMENTO) IN (SELECT CI.CARACTER FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 41) "
                          "AND C.CODIGO_EMPRESA = :EMPRESA AND C.DATA_EMISSAO <= :DATA_BASE + 1 "
                          "AND NVL(:INTERNO, 'x') = 'x' ORDER BY C.NUMERO_DOCUMENTO")});
        // This query is marked as a lookup and produces no document data; the parameter NOTAS
        // refers to it by its id.
        exec("INSERT INTO NORVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, PESQUISA) "
             "VALUES (99012, :1, 'PESQUISA_CTE', 'SELECT NUMERO_DOCUMENTO, NOME_TOMADOR FROM NORVA_FIS.CTE', 1)",
             {data::Value(kModeloLista)});
        // Each row stands for one behaviour: a text with a default, a number, a date without a
        // default, a list with a lookup, an internal parameter and one of an unknown type.
        const struct {
            const char *nome, *rotulo, *tipo, *padrao;
            int tamanho, ordem, pesquisa, interno;
        } ps[] = {{"TITULO", "Título", "Caracter", "Relação", 120, 1, 0, 0},
                  {"EMPRESA", "Empresa", "Numérico", "1", 40, 2, 0, 0},
                  {"DATA_BASE", "Até", "Data", nullptr, 90, 3, 0, 0},
                  {"NOTAS", "CT-e", "LISTA DE VALORES", nullptr, 100, 41, 1, 0},
                  {"INTERNO", "Interno", "Caracter", "y", 50, 5, 0, 1},
                  {"ESTRANHO", "Estranho", "BOOLEANO", nullptr, 50, 6, 0, 0}};
        // A missing default is stored as NULL and not as an empty text, and only the parameter
        // with a lookup receives the query's id.
        for (const auto& p : ps)
            exec("INSERT INTO NORVA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, VALOR_DEFAULT, TAMANHO, "
                 "ORDEM, PESQUISA_DESCRICAO, PARAMETRO_INTERNO, ID_MODELO_DOCUMENTO_QUERY) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, "
                 ":10)",
                 {data::Value(kModeloLista), data::Value(p.nome), data::Value(p.rotulo), data::Value(p.tipo),
                  p.padrao ? data::Value(p.padrao) : data::Value(), data::Value(p.tamanho), data::Value(p.ordem),
                  data::Value(p.pesquisa), data::Value(p.interno), p.pesquisa ? data::Value(99012) : data::Value()});
    }

    // The fixture keeps only the latest form and frees it at the end. A test that needs a second
    // one has to free the first, since the pointer is overwritten here.
    TF_ImprimeDocumento& criar()
    {
        form = ui::CreateForm<TF_ImprimeDocumento>(nullptr);
        return *form;
    }
    // Searches direct children by object name and gives null when the name or the type does not
    // match. Left at QWidget, a null means that no control of that name exists at all.
    template <class T = QWidget>
    T* controle(const char* nome) const
    {
        return form->gbParametros->findChild<T*>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly);
    }
    QStringList arquivosNoTemporario() const { return QDir(temp).entryList({"*.docx", "*.odt"}, QDir::Files); }

    ui::ScriptedDialogs dialogs;
    // Declared after dialogs, so it is destroyed before the object it refers to.
    ui::DialogsScope scope{dialogs};
    ArquivosAbertos abertos;
    QStringList impressos;
    TF_ImprimeDocumento* form = nullptr;
    QByteArray tmpdirAntes;
    QString temp;
};

TEST_F(Modelos, TheParametersBecomeControlsThatFeedTheModelsQuery)
{
    modeloLista();
    TF_ImprimeDocumento& f = criar();
    // Taken before the parameters are shown, to check that the form grows by as much as the box
    // does.
    const int alturaForm = f.height();
    f.edtDocumento->SetText(QString::number(kModeloLista));
    // The exit handler finds the model and builds the controls. It is called directly, because
    // setting the text alone does not leave the field.
    f.edtDocumentoExit(f.edtDocumento);
    EXPECT_EQ(f.lblDocumento->text(), "Lista de CT-e");

    // One caption and one control per visible parameter, of the kind its type names.
    ASSERT_NE(controle<ui::Label>("lblTITULO"), nullptr);
    EXPECT_EQ(controle<ui::Label>("lblTITULO")->text(), "Título");
    ASSERT_NE(controle<ui::Edit>("TITULO"), nullptr);
    EXPECT_EQ(controle<ui::Edit>("TITULO")->Text(), "Relação");
    EXPECT_EQ(controle<ui::Edit>("TITULO")->width(), 120);
    ASSERT_NE(controle<ui::DateEdit>("DATA_BASE"), nullptr);
    // The date parameter has no default in the model, so the control starts at today.
    EXPECT_EQ(controle<ui::DateEdit>("DATA_BASE")->Date(), QDate::currentDate());
    ASSERT_NE(controle<ui::Memo>("NOTAS"), nullptr);
    EXPECT_NE(controle<ui::SpeedButton>("psqNOTAS"), nullptr);
    EXPECT_EQ(controle("lblPsqNOTAS"), nullptr);   // a list has no description
    EXPECT_EQ(controle("lblINTERNO"), nullptr);    // internal: not shown
    EXPECT_EQ(controle("INTERNO"), nullptr);
    EXPECT_NE(controle<ui::Label>("lblESTRANHO"), nullptr);   // an unknown type: a caption only
    EXPECT_EQ(controle("ESTRANHO"), nullptr);
    // Five rows of 25 and the list's extra 28 over the empty group's 25.
    EXPECT_EQ(f.gbParametros->height(), 25 + 5 * 25 + 28);
    // The five rows are TITULO, EMPRESA, DATA_BASE, NOTAS and ESTRANHO; INTERNO takes no space.
    // The box goes from 25 to 178, and the form grows by the same 153.
    EXPECT_EQ(f.height(), alturaForm + 5 * 25 + 28);

    // The typed values reach the query bound: a quote in the title stays text.
    controle<ui::Edit>("TITULO")->SetText(QStringLiteral("Relação d'água"));
    // The numbers are typed out of order and 999 matches no CT-e. The two documents below follow
    // the query's ORDER BY: 711 first, then 712.
    controle<ui::Memo>("NOTAS")->SetLines({"712", "711", "999"});
    f.B_Visualiza->Click();
    ASSERT_EQ(abertos.arquivos.size(), 2) << dialogs.Texts().join('|').toStdString();
    // Each record gives a file of its own. The first keeps the model's name, the second gets _2,
    // and both carry six characters that differ from run to run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lista-[A-Za-z0-9]{6}\\.docx$")).match(QFileInfo(abertos.arquivos[0]).fileName()).hasMatch())
        << abertos.arquivos[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lista_2-[A-Za-z0-9]{6}\\.docx$")).match(QFileInfo(abertos.arquivos[1]).fileName()).hasMatch())
        << abertos.arquivos[1].toStdString();
    EXPECT_EQ(textoDoArquivo(abertos.arquivos[0]).toStdString(), "Relação d'água 711");
    EXPECT_EQ(textoDoArquivo(abertos.arquivos[1]).toStdString(), "Relação d'água 712");
    // value() gives an empty text for an index outside the list, so a run without any message
    // fails here and does not crash.
    EXPECT_EQ(dialogs.Texts().value(dialogs.Texts().size() - 1), "Processo Concluído!");

    // Another company, or a date before the CT-e were issued: no record, no document.
    for (const auto& [empresa, data] : {std::pair{"2", QDate::currentDate()}, std::pair{"1", QDate(2026, 12, 1)}}) {
        abertos.arquivos.clear();
        controle<ui::Edit>("EMPRESA")->SetText(QString::fromLatin1(empresa));
        controle<ui::DateEdit>("DATA_BASE")->SetDate(data);
        // The print button is used in these two rounds, so the check on impressos after the loop
        // covers them too.
        f.B_Imprime->Click();
        EXPECT_TRUE(abertos.arquivos.isEmpty());
    }
    EXPECT_TRUE(impressos.isEmpty());
    // Printing hands the documents to the printer, not to a viewer.
    controle<ui::Edit>("EMPRESA")->SetText(QStringLiteral("1"));
    controle<ui::DateEdit>("DATA_BASE")->SetDate(QDate::currentDate());
    f.B_Imprime->Click();
    EXPECT_EQ(impressos.size(), 2);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

// The lookup names three other parameters and also NOTAS, the list it belongs to. That list is
// empty here, and the NVL turns the missing value into '-', which keeps the condition true.
TEST_F(Modelos, AListLookupBindsTheOtherParametersItNames)
{
    modeloLista();
    // The lookup reads the company, the date and the title the user typed in the form.
    exec("UPDATE NORVA.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = :1 WHERE ID_MODELO_DOCUMENTO_QUERY = 99012",
         {data::Value("SELECT NUMERO_DOCUMENTO, NOME_TOMADOR FROM NORVA_FIS.CTE "
                      "WHERE CODIGO_EMPRESA = :EMPRESA AND DATA_EMISSAO <= :DATA_BASE + 1 AND LENGTH(:TITULO) > 0 "
                      "AND NVL(:NOTAS, '-') <> 'x'")});
    TF_ImprimeDocumento& f = criar();
    f.edtDocumento->SetText(QString::number(kModeloLista));
    f.edtDocumentoExit(f.edtDocumento);
    ASSERT_NE(controle<ui::SpeedButton>("psqNOTAS"), nullptr);
    // The expected number is counted with the lookup's own conditions on company and date, so the
    // test does not depend on how many CT-e the seed creates.
    const auto cte = [this](int empresa, const QDate& data) {
        return int(scalar("SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE CODIGO_EMPRESA = :1 AND DATA_EMISSAO <= :2 + 1",
                          {data::Value(empresa), data::Value(data)})
                       .toDouble());
    };
    // The last case types no title: the length of an empty text is not greater than 0, so nothing
    // may be offered although company and date match.
    const struct {
        const char* empresa;
        QDate data;
        const char* titulo;
        int esperados;
    } casos[] = {
        {"1", QDate::currentDate(), "Relação", cte(1, QDate::currentDate())},
        {"2", QDate::currentDate(), "Relação", cte(2, QDate::currentDate())},
        {"1", QDate(2026, 12, 1), "Relação", cte(1, QDate(2026, 12, 1))},
        // A quote in a value stays text; pasted into the statement it would break it.
        {"1", QDate::currentDate(), "d'água' OR '1'='1", cte(1, QDate::currentDate())},
        {"1", QDate::currentDate(), "", 0},
    };
    // With no rows, or with equal counts for companies 1 and 2, the cases could pass without the
    // company ever reaching the query.
    ASSERT_GT(casos[0].esperados, 0);
    ASSERT_NE(casos[0].esperados, casos[1].esperados);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.empresa) + " " + c.titulo);
        controle<ui::Edit>("EMPRESA")->SetText(QString::fromLatin1(c.empresa));
        controle<ui::DateEdit>("DATA_BASE")->SetDate(c.data);
        controle<ui::Edit>("TITULO")->SetText(QString::fromUtf8(c.titulo));
        // No query returns -1 rows, so a lookup that never opened cannot pass for one that found
        // nothing.
        int oferecidos = -1;
        QString sql;
        // The handler has to be registered before the click, because the search form opens and
        // closes within it.
        dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form& p) {
            auto& pesquisa = static_cast<framework::TF_PesquisaGlobal5&>(p);
            oferecidos = pesquisa.Query.RecordCount();
            sql = pesquisa.Query.SQL.Text();
        });
        controle<ui::SpeedButton>("psqNOTAS")->Click();
        EXPECT_EQ(oferecidos, c.esperados);
        // The statement must still hold its placeholders and none of the typed text, which shows
        // that the values were bound and not pasted in.
        EXPECT_FALSE(sql.contains(QString::fromUtf8("água"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(":EMPRESA")) << sql.toStdString();
    }
    // The handler only looked at the rows and chose none, so the list has to stay as it was.
    EXPECT_TRUE(controle<ui::Memo>("NOTAS")->Lines().join("").isEmpty());
}

TEST_F(Modelos, EachPrintedDocumentWaitsForThePrintersQueueToEmpty)
{
    modeloLista();
    QStringList passos;
    // Printing and queue checks write to the same list, so their order relative to each other can
    // be compared.
    printing::modelos::Saida::imprime = [&](const QString& arquivo) {
        // The model's name with the part of its own each print gets.
        passos << "imprime " + QFileInfo(arquivo).fileName().remove(QRegularExpression(QStringLiteral("-[A-Za-z0-9]{6}(?=\\.)")));
        return true;
    };
    // A step of 1 keeps the test quick, and a limit of 1000 is far beyond the three checks the
    // first document needs.
    printing::modelos::Saida::EsperaFila = 1;
    printing::modelos::Saida::EsperaMaxima = 1000;
    // Two jobs, then one, then none after the first document; none at once after the second.
    std::vector<int> fila{2, 1, 0, 0};
    printing::modelos::Saida::trabalhosNaFila = [&] {
        // Once the scripted values are used up the queue counts as empty. A further check would
        // then end the wait, and still show as an extra step in passos.
        const int n = fila.empty() ? 0 : fila.front();
        if (!fila.empty()) fila.erase(fila.begin());
        passos << "fila " + QString::number(n);
        return n;
    };
    TF_ImprimeDocumento& f = criar();
    f.edtDocumento->SetText(QString::number(kModeloLista));
    f.edtDocumentoExit(f.edtDocumento);
    controle<ui::Memo>("NOTAS")->SetLines({"712", "711"});
    f.B_Imprime->Click();
    // The second document goes out only after the queue answered 0. It is followed by a check as
    // well, although nothing comes after it.
    EXPECT_EQ(passos, (QStringList{"imprime lista.docx", "fila 2", "fila 1", "fila 0", "imprime lista_2.docx", "fila 0"}));

    // A queue that never empties is waited for up to the bound once, told, then no more.
    passos.clear();
    dialogs.Clear();
    // With a step of 1 and a limit of 3 the wait ends after three checks.
    printing::modelos::Saida::EsperaMaxima = 3;
    printing::modelos::Saida::trabalhosNaFila = [&] {
        passos << "fila 1";
        return 1;
    };
    f.B_Imprime->Click();
    // The second document follows at once and no check comes after it: once the limit was reached,
    // the run stops asking the queue.
    EXPECT_EQ(passos, (QStringList{"imprime lista.docx", "fila 1", "fila 1", "fila 1", "imprime lista_2.docx"}));
    EXPECT_TRUE(dialogs.Texts().contains(
        QString::fromUtf8("A fila da impressora não esvaziou a tempo; os documentos seguintes serão enviados sem esperar.")))
        << dialogs.Texts().join('|').toStdString();
}

TEST_F(Modelos, AReportModelOnTheMatrixGridPreviewsAndPrintsAsText)
{
    constexpr int kModeloTexto = 9903;
    // The grid model takes its heading from CABECALHO and prints one line per record of LINHAS.
    // The format 000000 pads each number to six digits.
    const char* const modelo = R"({"dispositivo": "texto", "principal": "CABECALHO",
      "texto": {"linhas": 20, "colunas": 40, "cpi": 10, "lpi": 6},
      "bandas": [
        {"tipo": "cabecalho", "altura": 2, "elementos": [{"tipo": "campo", "x": 1, "y": 0, "largura": 30, "campo": "TITULO"}]},
        {"tipo": "itens", "altura": 1, "pipeline": "LINHAS",
         "elementos": [{"tipo": "campo", "x": 3, "y": 0, "largura": 10, "campo": "NUMERO_DOCUMENTO", "formato": "000000"}]}]})";
    exec("INSERT INTO NORVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, ID_GRUPO_DOCUMENTO_PASTA) "
         "VALUES (:1, 'Relação de CT-e (matricial)', 'R', :2, 9801)",
         {data::Value(kModeloTexto), data::Value(data::Blob{QByteArray(modelo)})});
    exec("INSERT INTO NORVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, PESQUISA) "
         "VALUES (99031, :1, 'CABECALHO', 'SELECT :TITULO TITULO FROM NORVA.CONFIG_NORVA', 0)",
         {data::Value(kModeloTexto)});
    exec("INSERT INTO NORVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, PESQUISA) "
         "VALUES (99032, :1, 'LINHAS', 'SELECT NUMERO_DOCUMENTO FROM NORVA_FIS.CTE WHERE CODIGO_EMPRESA = 1 "
         "ORDER BY NUMERO_DOCUMENTO', 0)",
         {data::Value(kModeloTexto)});
    exec("INSERT INTO NORVA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, VALOR_DEFAULT, TAMANHO, ORDEM, "
         "PESQUISA_DESCRICAO, PARAMETRO_INTERNO) VALUES (:1, 'TITULO', 'Título', 'Caracter', 'CONHECIMENTOS', 120, 1, 0, 0)",
         {data::Value(kModeloTexto)});
    // The expected text is padded as in the model's format: a number such as 711 is looked for as
    // 000711.
    const QString primeiro = QStringLiteral("%1").arg(
        scalar("SELECT MIN(NUMERO_DOCUMENTO) FROM NORVA_FIS.CTE WHERE CODIGO_EMPRESA = 1").toDouble(), 6, 'f', 0, QLatin1Char('0'));
    // The print dialog prints into a PDF file of the test's folder.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("relacao.pdf");
    // Stands in for the user's choice in the print dialog: it points the printer at a PDF file and
    // confirms. It refers to a local path, so it must not outlive this test.
    platform::report::PreviewHooks::choosePrinter = [&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    };
    // Being declared after the folder and the path, it restores the hooks before either is
    // destroyed, also when an assertion ends the test early.
    struct Restaura {
        ~Restaura() { platform::report::PreviewHooks::restoreDefaults(); }
    } restaura;
    int previas = 0;
    dialogs.OnModal("F_Preview", [&](ui::Form&) { ++previas; });
    TF_ImprimeDocumento& f = criar();
    f.edtDocumento->SetText(QString::number(kModeloTexto));
    f.edtDocumentoExit(f.edtDocumento);
    f.B_Visualiza->Click();
    EXPECT_EQ(previas, 1);
    // Showing the report must not print it: the file may appear only after the print button.
    EXPECT_FALSE(QFile::exists(pdf));
    f.B_Imprime->Click();
    // The count stays at 1, so printing opens no second preview.
    EXPECT_EQ(previas, 1);
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs.Texts().join('|').toStdString();
    QProcess texto;
    texto.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(texto.waitForFinished(60000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(lido.contains("CONHECIMENTOS")) << lido.toStdString();
    EXPECT_TRUE(lido.contains(primeiro)) << lido.toStdString();
    // A report model goes through the printer chosen above and not through the hook for office
    // files, whose list stays empty.
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(Modelos, TheParameterBoxPassesTheFocusOnToItsFirstParameter)
{
    modeloLista();
    TF_ImprimeDocumento& f = criar();
    // Qt gives the keyboard focus only within the active window, so the form has to be shown and
    // activated first.
    f.Show();
    QApplication::setActiveWindow(&f);
    // Without parameters the box keeps the focus.
    f.gbParametros->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), f.gbParametros);
    f.edtDocumento->SetText(QString::number(kModeloLista));
    f.edtDocumentoExit(f.edtDocumento);
    // The focus is moved away first; setting it on a box that already holds it would cause no
    // focus event.
    f.edtDocumento->setFocus(Qt::TabFocusReason);
    f.gbParametros->setFocus(Qt::TabFocusReason);
    // The focus skips the caption and lands on the control of the first parameter in the model's
    // order.
    EXPECT_EQ(QApplication::focusWidget(), controle("TITULO"));
    f.Hide();
}

TEST_F(Modelos, CtrlEnterAddsALineToAList)
{
    modeloLista();
    TF_ImprimeDocumento& f = criar();
    f.Show();
    QApplication::setActiveWindow(&f);
    f.edtDocumento->SetText(QString::number(kModeloLista));
    f.edtDocumentoExit(f.edtDocumento);
    auto* notas = controle<ui::Memo>("NOTAS");
    ASSERT_NE(notas, nullptr);
    EXPECT_EQ(notas->toolTip(), "Pressione Ctrl+ENTER para adicionar itens");
    notas->setFocus(Qt::OtherFocusReason);
    // Real key events are used, because setting the lines directly would bypass the handling of
    // Ctrl+Enter.
    QTest::keyClicks(notas, "711");
    QTest::keyClick(notas, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(notas, "712");
    EXPECT_EQ(notas->Lines(), (QStringList{"711", "712"}));
    // The key must add a line and leave the focus where it is, so that the next value can be typed
    // at once.
    EXPECT_EQ(QApplication::focusWidget(), notas);
    f.Hide();
}

TEST_F(Modelos, AModelThatIsNoDocumentOrCarriesMacrosIsRefusedAndNothingIsWritten)
{
    // The same harmless contents are used with .docm and .DOTM, which shows that the name alone is
    // enough for a refusal, whatever its case. The last case turns this round: an ordinary name
    // with a macro part inside.
    const QByteArray limpo = erp::docxDeParagrafos({"<w:p><w:r><w:t>Contrato</w:t></w:r></w:p>"});
    const struct {
        QByteArray conteudo;
        const char *nome, *motivo;
    } casos[] = {
        {QByteArray("{\\rtf1 contrato}"), "quebrado.docx", "não é um documento DOCX nem ODT"},
        {platform::office::montaPacote({{"leiame.txt", "x"}}), "quebrado.docx", "não é um documento DOCX nem ODT"},
        // A clean document under a name Word opens with macros enabled.
        {limpo, "contrato.docm", "macros"},
        {limpo, "contrato.DOTM", "macros"},
        {platform::office::montaPacote({{"word/document.xml", platform::office::corpoXml(limpo)},
                                        {"word/vbaProject.bin", QByteArray("\xd0\xcf\x11\xe0", 4)}}),
         "contrato.docx", "macros"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome + std::string(" ") + c.motivo);
        // All cases share one id, so the row of the previous case has to go before the next is
        // inserted.
        exec("DELETE FROM NORVA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = :1", {data::Value(kModeloQuebrado)});
        exec("INSERT INTO NORVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, NOME_ARQUIVO, "
             "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:1, 'Quebrado', 'W', :2, :3, 9801)",
             {data::Value(kModeloQuebrado), data::Value(data::Blob{c.conteudo}), data::Value(c.nome)});
        // One form serves all cases, which also shows that a refusal leaves it usable for the next
        // model.
        if (!form) criar();
        dialogs.Clear();
        form->VisualizaDocumentoSemTela(kModeloQuebrado, {}, form->B_Visualiza);
        // Asserted because the first text is read below; it also excludes a second message such as
        // the one that ends a successful run.
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_TRUE(dialogs.Texts()[0].startsWith("Não foi possível acessar o modelo do documento.\r\n"));
        EXPECT_TRUE(dialogs.Texts()[0].contains(QString::fromUtf8(c.motivo))) << dialogs.Texts()[0].toStdString();
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        EXPECT_TRUE(impressos.isEmpty());
        // arquivosNoTemporario() lists only .docx and .odt files, so a copy written as .docm would
        // go unnoticed without this search by name.
        EXPECT_TRUE(QDir(temp).entryList(QDir::Files).filter(QStringLiteral("contrato")).isEmpty());
        EXPECT_TRUE(arquivosNoTemporario().isEmpty());
    }
}

TEST_F(Modelos, AModelOutsideTheUsersDocumentGroupsIsNotFound)
{
    // Without any row in this table the user belongs to no group, so models that do exist count as
    // not found.
    exec("DELETE FROM NORVA.GRUPO_DOCUMENTO_USUARIO");
    TF_ImprimeDocumento& f = criar();
    f.edtDocumento->SetText(QString::number(erp::kModeloContratoDocx));
    EXPECT_THROW(f.edtDocumentoExit(f.edtDocumento), data::Abort);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Atenção! Documento não localizado. Por favor verifique."});
    // The refusal comes before any control is built, so the parameter box stays empty.
    EXPECT_TRUE(f.gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(Modelos, ARefusedModelIsNeitherPrintedNorShownByAnyWayIn)
{
    exec("DELETE FROM NORVA.GRUPO_DOCUMENTO_USUARIO");
    const QString naoLocalizado = QStringLiteral("Atenção! Documento não localizado. Por favor verifique.");
    TF_ImprimeDocumento& f = criar();
    // The entries without screen, twice each: the second finds the id already in the field.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogs.Clear();
        // The call may end with Abort or return normally; both are accepted, since the message and
        // the absence of output are what counts.
        try {
            f.ImprimeDocumentoSemTela(erp::kModeloContratoDocx, {}, f.B_Visualiza);
        } catch (const data::Abort&) {
        }
        try {
            f.VisualizaDocumentoSemTela(erp::kModeloContratoDocx, {}, f.B_Visualiza);
        } catch (const data::Abort&) {
        }
        // One message from each way in, in both rounds. An id left in the field by the first round
        // must not pass for a model already checked.
        EXPECT_EQ(dialogs.Texts(), (QStringList{naoLocalizado, naoLocalizado}));
    }
    // The buttons, with the id typed and the field never left.
    f.edtDocumento->SetText(QString::number(erp::kModeloContratoOdt));
    // edtDocumentoExit() is not called here, so the buttons themselves have to look the model up
    // before they act.
    for (ui::SpeedButton* b : {f.B_Visualiza, f.B_Imprime}) {
        dialogs.Clear();
        b->Click();
        EXPECT_EQ(dialogs.Texts(), QStringList{naoLocalizado});
    }
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_TRUE(arquivosNoTemporario().isEmpty());
}

TEST_F(Modelos, TheUsersNameIsComparedAsItIsNotAsAPattern)
{
    // Each case gives the name of the session, the name stored for the group and whether the two
    // count as the same user.
    const struct {
        const char *sessao, *gravado;
        bool visto;
    } casos[] = {
        {"ANA_SILVA", "ANA_SILVA", true},
        {"ANA_SILVA", "ANAXSILVA", false},   // "_" is no wildcard
        {"%", "CARLOS", false},              // nor is "%"
        {"ANA%", "ANAXSILVA", false},
        {"ana.silva", "ANA.SILVA", false},   // nor is the case folded
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.sessao) + " / " + c.gravado);
        exec("DELETE FROM NORVA.GRUPO_DOCUMENTO_USUARIO");
        exec("INSERT INTO NORVA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (9801, :1)",
             {data::Value(c.gravado)});
        // The name is set before the form is created, so the form works under it from the start.
        conn->setUserName(c.sessao, 7);
        // criar() overwrites the pointer, so the form of the previous case has to be freed first;
        // in the first round there is none.
        if (form) form->Free();
        TF_ImprimeDocumento& f = criar();
        dialogs.Clear();
        f.edtDocumento->SetText(QString::number(erp::kModeloContratoDocx));
        if (c.visto) {
            EXPECT_NO_THROW(f.edtDocumentoExit(f.edtDocumento));
            EXPECT_EQ(f.lblDocumento->text(), "Contrato de Prestação de Serviço de Transporte");
        } else {
            EXPECT_THROW(f.edtDocumentoExit(f.edtDocumento), data::Abort);
        }
        // The search offers the same models.
        int oferecidos = -1;
        dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form& p) { oferecidos = static_cast<framework::TF_PesquisaGlobal5&>(p).Query.RecordCount(); });
        f.btnDocumento->Click();
        // The user of the group is offered the three seeded models and any other name gets none,
        // so the search applies the same comparison as the field.
        EXPECT_EQ(oferecidos, c.visto ? 3 : 0);
    }
}

TEST_F(Modelos, AModelsSqlRunsOnlyWhenItIsOneQueryThatReads)
{
    modeloLista();
    int chamadas = 0;
    // This routine would empty the table if a statement reached it. The counter shows a call even
    // when the deletion is undone afterwards.
    replaceRoutine("NORVA.PKG_NORVA.APAGA_GRUPOS", [&](data::RoutineCall& call) {
        ++chamadas;
        erp::exec(call.connection, "DELETE FROM NORVA.GRUPO_DOCUMENTO");
        call.result = data::Value(1.0);
    });
    const double grupos = scalar("SELECT COUNT(*) FROM NORVA.GRUPO_DOCUMENTO").toDouble();
    ASSERT_GT(grupos, 0);
    // The refused forms are a WITH that ends in a DELETE, a plain DELETE, a block, a SELECT that
    // calls a routine, one that advances a sequence, and two statements in one text.
    const char* const comandos[] = {
        "WITH X AS (SELECT 1 A FROM DUAL) DELETE FROM NORVA.GRUPO_DOCUMENTO",
        "DELETE FROM NORVA.GRUPO_DOCUMENTO",
        "BEGIN DELETE FROM NORVA.GRUPO_DOCUMENTO; END;",
        "SELECT NORVA.PKG_NORVA.APAGA_GRUPOS() TITULO FROM DUAL",
        "SELECT NORVA_FIS.SQ_LAYOUT_NOTA_FISCAL.NEXTVAL TITULO FROM DUAL",
        "SELECT 1 TITULO FROM DUAL; DELETE FROM NORVA.GRUPO_DOCUMENTO",
    };
    // The model is loaded while its queries are still valid, so the refusals below come when a
    // statement is about to run and not on loading.
    TF_ImprimeDocumento& f = criar();
    f.edtDocumento->SetText(QString::number(kModeloLista));
    f.edtDocumentoExit(f.edtDocumento);
    for (const char* sql : comandos) {
        SCOPED_TRACE(sql);
        // As the model's data query, and as its list's lookup.
        for (const int consulta : {99011, 99012}) {
            // Only one query is replaced per round, so the message can be traced to the path under
            // test.
            exec("UPDATE NORVA.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = :1 WHERE ID_MODELO_DOCUMENTO_QUERY = :2",
                 {data::Value(sql), data::Value(consulta)});
            bool pesquisou = false;
            dialogs.OnModal("F_PesquisaGlobal5", [&](ui::Form&) { pesquisou = true; });
            QString erro;
            // If nothing is thrown, erro stays empty and the check of its text fails, so a
            // statement that passes quietly is noticed too.
            try {
                if (consulta == 99011) f.B_Visualiza->Click();
                else controle<ui::SpeedButton>("psqNOTAS")->Click();
            } catch (const data::DataError& e) {
                erro = e.message();
            }
            EXPECT_FALSE(pesquisou);
            EXPECT_TRUE(erro.contains(QString::fromUtf8("não é um único SELECT que apenas lê dados"))) << erro.toStdString();
            // The statement is replaced by a harmless one, so a later round meets only the text it
            // is meant to test.
            exec("UPDATE NORVA.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = 'SELECT 1 FROM DUAL' WHERE ID_MODELO_DOCUMENTO_QUERY = :1",
                 {data::Value(consulta)});
        }
    }
    EXPECT_EQ(chamadas, 0);
    // The unchanged count covers the statements that would delete directly, which the call counter
    // above cannot see.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.GRUPO_DOCUMENTO").toDouble(), grupos);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_TRUE(arquivosNoTemporario().isEmpty());

    // A ';' in a literal or a comment, or ending the text, is no second statement.
    exec("UPDATE NORVA.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = :1 WHERE ID_MODELO_DOCUMENTO_QUERY = 99011",
         {data::Value("SELECT 'a;b' TITULO, 7 NUMERO_DOCUMENTO FROM DUAL /* x; y */ -- fim;\n;")});
    // The only record has the title a;b and the number 7, so the single document reads "a;b 7" and
    // the semicolon in the literal survives.
    f.B_Visualiza->Click();
    ASSERT_EQ(abertos.arquivos.size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(textoDoArquivo(abertos.arquivos[0]).toStdString(), "a;b 7");
}

TEST_F(Modelos, TheCommitmentTermListsTheRomaneiosGivenOneALine)
{
    QStringList textos;
    // The texts are copied while the preview is open, because its document is reached through the
    // form.
    dialogs.OnModal("F_Preview", [&](ui::Form& p) {
        if (const platform::report::Document* d = static_cast<framework::TF_Preview&>(p).ppViewer1->document())
            for (const auto& pagina : d->pages) textos << pagina.texts();
    });
    TF_ImprimeDocumento& f = criar();
    // A list is passed as one text with its values separated by CR LF, the way a memo would hold
    // them.
    f.VisualizaDocumentoSemTela(erp::kModeloTermo, {{QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("509\r\n1")}},
                                f.B_Visualiza);
    EXPECT_TRUE(textos.contains("TERMO DE COMPROMISSO")) << textos.join('|').toStdString();
    EXPECT_TRUE(textos.contains("501"));
    EXPECT_TRUE(textos.contains("509"));
    // 509 was given first but is printed after 501, so the order comes from the model and not from
    // the caller.
    EXPECT_LT(textos.indexOf("501"), textos.indexOf("509"));
    // Each line of the parameter became one row under key 31, which the count of 2 confirms.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 31").toDouble(), 2);
}

// ---- the companions of a CT-e ----

class Companheiros : public Modelos {
protected:
    printing::TF_eDocImpressaoDocumentos& companheiros(std::initializer_list<int> ctes)
    {
        // The form takes its CT-e from selection list 16. The list is emptied first, since a test
        // may call this method twice.
        U_NORVA::LimpaClausulaIn(16);
        for (int c : ctes) U_NORVA::InsereClausulaIn(16, double(c));
        // The two reports that belong to the manager are passed as callbacks. Here they only note
        // whether they were asked to print or to show.
        auto* c = ui::CreateForm<printing::TF_eDocImpressaoDocumentos>(
            nullptr, printing::RelatoriosGerenciador{[this](bool imprimir) { cartas << imprimir; },
                                                     [this](bool imprimir) { abastecimentos << imprimir; }});
        // The fixture owns the form. A second call destroys the previous one, so a reference from
        // an earlier call must not be used any more.
        comp.reset(c);
        return *c;
    }
    std::unique_ptr<printing::TF_eDocImpressaoDocumentos> comp;
    QList<bool> cartas, abastecimentos;
};

TEST_F(Companheiros, ATripsCTeGetsItsContractAndDeclarationFilledAndTheManagersReports)
{
    auto& f = companheiros({erp::kCTeCarta});
    // ShowModal() runs this handler in place of a user: it checks the boxes, clicks and then
    // closes the form. The results are examined after it returns.
    dialogs.OnModal("F_eDocImpressaoDocumentos", [&](ui::Form&) {
        for (ui::CheckBox* c : {f.chkContrato, f.chkDeclaracao, f.chkCartaFrete, f.chkAbastecimento}) {
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
            EXPECT_TRUE(c->Checked());
        }
        f.B_Visualiza->Click();
        f.SetModalResult(ui::mrCancel);
    });
    f.ShowModal();
    ASSERT_EQ(abertos.arquivos.size(), 2) << dialogs.Texts().join('|').toStdString();
    // "CO" before "DE", each named after the model and the CT-e with a part of its own, in the
    // module's private folder.
    const QRegularExpression nomes[] = {QRegularExpression(QStringLiteral("^contrato-9712-[A-Za-z0-9]{6}\\.docx$")),
                                        QRegularExpression(QStringLiteral("^contrato-tomador-9712-[A-Za-z0-9]{6}\\.odt$"))};
    // The names carry the CT-e's key 9712, while the text inside shows its document number 712.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(nomes[i].match(QFileInfo(abertos.arquivos[i]).fileName()).hasMatch()) << abertos.arquivos[i].toStdString();
        EXPECT_EQ(QFileInfo(abertos.arquivos[i]).absolutePath(), platform::files::PastaTrabalho());
    }
    // One model is a .docx and the other an .odt; both have to give the same filled text.
    for (const QString& a : abertos.arquivos) {
        const QString t = textoDoArquivo(a);
        EXPECT_TRUE(t.startsWith("CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE\nCT-e nº 712\n")) << t.toStdString();
        EXPECT_TRUE(t.contains("Contratado: TRANSPORTES RODOLIMA LTDA, CNPJ 44555666000172")) << t.toStdString();
        EXPECT_TRUE(t.contains("Observação: CARGA REFRIGERADA A -18 GRAUS")) << t.toStdString();
        // A marker for which there is no value stays in the document as it is and is not blanked.
        EXPECT_TRUE(t.endsWith("Testemunha: <<TESTEMUNHA>>")) << t.toStdString();
    }
    // One entry means that the report was asked for once, and false that it was to be shown and
    // not printed.
    EXPECT_EQ(cartas, QList<bool>{false});
    EXPECT_EQ(abastecimentos, QList<bool>{false});
    // The run leaves the CT-e in list 17, apart from list 16 that the form was opened with.
    EXPECT_EQ(scalar("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 17").toDouble(), erp::kCTeCarta);
    EXPECT_EQ(dialogs.Texts().value(dialogs.Texts().size() - 1), "Processo Concluído!");
}

TEST_F(Companheiros, TheOwnFleetHasNoContractNorLetterAndACTeInTypingStopsTheRun)
{
    auto& frota = companheiros({erp::kCTeFrota});
    dialogs.OnModal("F_eDocImpressaoDocumentos", [&](ui::Form& f) {
        auto& c = static_cast<printing::TF_eDocImpressaoDocumentos&>(f);
        // A document that does not apply to the CT-e has its box disabled, so the print click
        // below can only lead to the fuelling report.
        EXPECT_FALSE(c.chkContrato->isEnabled());
        EXPECT_FALSE(c.chkCartaFrete->isEnabled());
        EXPECT_FALSE(c.chkDeclaracao->isEnabled());
        EXPECT_TRUE(c.chkAbastecimento->isEnabled());
        // Only the fuelling statement, printed.
        c.B_Imprime->Click();
        f.SetModalResult(ui::mrCancel);
    });
    frota.ShowModal();
    EXPECT_EQ(abastecimentos, QList<bool>{true});
    EXPECT_TRUE(cartas.isEmpty());

    // The callbacks write to the fixture's lists, so the entry from the first half is removed
    // before the second.
    abastecimentos.clear();
    // One CT-e may be printed and the other may not, to see whether the first still goes through.
    auto& digitacao = companheiros({erp::kCTeCarta, erp::kCTeDigitacao});
    dialogs.Clear();
    dialogs.OnModal("F_eDocImpressaoDocumentos", [&](ui::Form& f) {
        static_cast<printing::TF_eDocImpressaoDocumentos&>(f).B_Visualiza->Click();
        f.SetModalResult(ui::mrCancel);
    });
    digitacao.ShowModal();
    EXPECT_EQ(dialogs.Texts(), QStringList{"O CT-e 713 Não esta com situação Autorizada! Por favor Verifique."});
    // The authorised CT-e gets no document either: a single one that is not authorised stops the
    // run before any output.
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_TRUE(cartas.isEmpty());
    EXPECT_TRUE(abastecimentos.isEmpty());
}

}  // namespace
