// The notes of company 5, which issues no NF-e, printed on pre-printed forms from the manager:
// the selection checks, the layout of each note's category (graphic and text), the mark of a
// printed note, the two cancellations of a printed note; and the manager's small actions: the
// access key on the clipboard, the commitment term's romaneios, the report logos and the log
// line.

#include "invoices/FormFixture.h"

#include "edoc_control/U_eDocNFeCancelamento.h"
#include "edoc_control/U_eDocValidaNumeroNota.h"
#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "framework/U_NORVA.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace invoicetest;
using namespace edoc_manager;
namespace report = platform::report;

namespace {

const QString kJustificativa = QStringLiteral("Formulario rasurado na impressao");

class ImpressaoNota : public SeededFixture {
protected:
    ImpressaoNota()
    {
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        // The print dialog prints into a PDF file of the test's folder.
        report::PreviewHooks::choosePrinter = [this](QPrinter& p, QWidget*) {
            ++impressoes;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pasta.filePath(QStringLiteral("impressao%1.pdf").arg(impressoes)));
            return true;
        };
        // The number the confirmation expects is typed.
        dialogs.OnModal("F_eDocValidaNumeroNota", [this](ui::Form& f) {
            auto& d = static_cast<edoc_control::TF_eDocValidaNumeroNota&>(f);
            d.Edit1->setText(QString::number(d.v_numero_nota, 'f', 0));
            d.SpeedButton2->Click();
        });
    }
    ~ImpressaoNota() override
    {
        delete form;
        report::PreviewHooks::restoreDefaults();
        ui::application().OnException = nullptr;
    }

    // The NF-e entry on the note; `acao` runs while the manager is shown.
    void nfe(int id, const std::function<void()>& acao)
    {
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        bool mostrado = false;
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            mostrado = true;
            acao();
        });
        form->gerenciarNFe(id);
        ASSERT_TRUE(mostrado);
    }
    // The notes under the selection key, as a romaneio or purchase-order tab hands them over.
    data::Query& seleciona(const std::vector<int>& ids)
    {
        U_NORVA::LimpaClausulaIn(1);
        for (int id : ids) U_NORVA::InsereClausulaIn(1, double(id));
        form->Q_NFeSelecionada.Close();
        form->Q_NFeSelecionada.Open();
        return form->Q_NFeSelecionada;
    }
    QString situacao(int id)
    {
        return scalar("SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {data::Value(id)}).toString();
    }
    // Every note's and item's row, as a text to compare.
    QString notas()
    {
        QStringList r;
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT N.ID_NOTA_FISCAL || '|' || N.SITUACAO || '|' || N.NUMERO_DOCUMENTO || '|' || N.VALOR_TOTAL || '|' ||");
        q.SQL.Add("       NVL(N.DATA_CANCELAMENTO, '') || '|' || NVL(N.JUSTIFICATIVA_CANCELAMENTO, '') || '|' ||");
        q.SQL.Add("       (SELECT COUNT(*) || '/' || SUM(I.TOTAL_ITEM) FROM NORVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) L");
        q.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N ORDER BY N.ID_NOTA_FISCAL");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName("L").AsString();
        r << scalar("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO").toString();
        return r.join('\n');
    }
    QString pdf(int n)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pasta.filePath(QStringLiteral("impressao%1.pdf").arg(n)),
                                              QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void cancela(int imprime)
    {
        dialogs.Answer(ui::mrYes);
        dialogs.OnModal("F_eDocNFeCancelamento", [](ui::Form& f) {
            auto& d = static_cast<edoc_control::TF_eDocNFeCancelamento&>(f);
            d.MemoJustificativaCancelamento->setPlainText(kJustificativa);
            d.B_Sair->Click();
        });
        (imprime == 1 ? form->BtnCancelaFormulario : form->BtnCancelaIntegral)->Click();
    }

    QTemporaryDir pasta;
    int impressoes = 0;
    QStringList errors;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    TF_eDoc_Nativo* form = nullptr;
};

}  // namespace

// A company without NF-e gets the printing bar; "Imprime" prints the note on its category's
// graphic layout and marks it printed, and nothing else changes.
TEST_F(ImpressaoNota, PrintingMarksTheNotesPrintedAndNothingElse)
{
    const QString antes = notas();
    nfe(erp::kNotaFormularioGrafico, [&] {
        EXPECT_TRUE(form->Pnl_Impressao->isVisibleTo(form));
        EXPECT_FALSE(form->Panel1->isVisibleTo(form));
        EXPECT_FALSE(form->BtnCancelaFormulario->isEnabled());
        EXPECT_EQ(form->Q_NFe.FieldByName("SITUACAO_NOTA").AsString(), "DIGITADA");
        form->btnImprimeNota->Click();
        // Printed, not authorised: no authority saw it. A company issuing NF-e reads "A" as authorised.
        const struct {
            double utilizaNfe;
            const char* situacao;
        } casos[] = {{0, "IMPRESSA"}, {1, "AUTORIZADA"}};
        for (const auto& c : casos) {
            exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = :1 WHERE CODIGO_EMPRESA = :2",
                 {data::Value(c.utilizaNfe), data::Value(double(erp::kFormularioEmpresa))});
            form->Q_NFe.Close();
            form->Q_NFe.Open();
            EXPECT_EQ(form->Q_NFe.FieldByName("SITUACAO_NOTA").AsString(), c.situacao) << c.utilizaNfe;
        }
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = :1",
             {data::Value(double(erp::kFormularioEmpresa))});
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(impressoes, 1);
    EXPECT_EQ(situacao(erp::kNotaFormularioGrafico), "A");
    // One line changed, the printed note's, and only its situation.
    const QStringList a = antes.split('\n'), d = notas().split('\n');
    ASSERT_EQ(a.size(), d.size());
    int mudaram = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == d[i]) continue;
        ++mudaram;
        EXPECT_TRUE(a[i].startsWith(QString::number(erp::kNotaFormularioGrafico))) << a[i].toStdString();
        EXPECT_EQ(QString(a[i]).replace(QStringLiteral("|D|"), QStringLiteral("|A|")), d[i]);
    }
    EXPECT_EQ(mudaram, 1);
    const QString pagina = pdf(1);
    EXPECT_TRUE(pagina.contains("000501")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("CAIXA DE PAPELAO ONDULADO 40X30")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("1.246,90")) << pagina.toStdString();   // 250 x 3,85 + 36 x 7,90
}

// A printed note reads "IMPRESSA" in the NFS-e query and the conference print too; with an
// authority's protocol (an NFS-e the city authorised) it is authorised.
TEST_F(ImpressaoNota, APrintedNoteIsNeverCalledAuthorisedAnywhere)
{
    const int id = erp::kNotaFormularioGrafico;
    nfe(id, [&] { form->btnImprimeNota->Click(); });
    ASSERT_EQ(situacao(id), "A");
    ASSERT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    const auto leituras = [&] {
        QStringList r;
        U_NORVA::LimpaClausulaIn(7);
        U_NORVA::InsereClausulaIn(7, double(id));
        form->Q_NFSe.Close();
        form->Q_NFSe.ParamByName("id_nota_fiscal").SetAsInteger(7);
        form->Q_NFSe.Open();
        r << form->Q_NFSe.FieldByName("SITUACAO_NOTA").AsString();
        U_NORVA::LimpaClausulaIn(5);
        U_NORVA::InsereClausulaIn(5, double(id));
        form->Q_DanfeConferencia.Close();
        form->Q_DanfeConferencia.Open();
        r << form->Q_DanfeConferencia.FieldByName("SITUACAO_NOTA").AsString();
        return r;
    };
    EXPECT_EQ(leituras(), (QStringList{"IMPRESSA", "IMPRESSA"}));
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = '350000000000123' WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
    EXPECT_EQ(leituras(), (QStringList{"AUTORIZADA", "AUTORIZADA"}));
}

// The text layout's note goes to the matrix printer's grid (here into the dialog's file).
TEST_F(ImpressaoNota, ATextLayoutPrintsOnTheMatrixGrid)
{
    nfe(erp::kNotaFormularioTexto, [&] { form->btnImprimeNota->Click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(situacao(erp::kNotaFormularioTexto), "A");
    const QString pagina = pdf(1);
    EXPECT_TRUE(pagina.contains("CAIXA DE PAPELAO ONDULADO 60X4")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("624,00")) << pagina.toStdString();
}

TEST_F(ImpressaoNota, TheSelectionChecksRefuseBeforeAnythingPrints)
{
    nfe(erp::kNotaFormularioGrafico, [&] {
        // 51 notes: the 50-note message, before the typing check.
        std::vector<int> ids;
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL ORDER BY ID_NOTA_FISCAL");
        q.Open();
        for (q.First(); !q.Eof() && ids.size() < 51; q.Next()) ids.push_back(q.FieldByName("ID_NOTA_FISCAL").AsInteger());
        ASSERT_EQ(ids.size(), 51u);
        dialogs.Clear();
        form->imprimirNotasFormulario(seleciona(ids));
        EXPECT_EQ(dialogs.Texts(), QStringList{"Atenção! Envio não permitido, selecione no máximo 50 Notas"});
        // A printed note among them: the typing message.
        dialogs.Clear();
        form->imprimirNotasFormulario(seleciona({erp::kNotaFormularioGrafico, erp::kNotaFormularioImpressa}));
        EXPECT_EQ(dialogs.Texts(), QStringList{"Atenção! Somente é permitido imprimir Notas em Digitação!"});
        // Nothing selected.
        dialogs.Clear();
        form->imprimirNotasFormulario(seleciona({}));
        EXPECT_EQ(dialogs.Texts(), QStringList{"Atenção! Selecione uma nota para prosseguir! "});
    });
    EXPECT_EQ(impressoes, 0);
    EXPECT_EQ(situacao(erp::kNotaFormularioGrafico), "D");
}

// The notes print in their order; the one whose category has no layout stops the run, the
// ones before it printed and marked.
TEST_F(ImpressaoNota, ANoteWithoutALayoutStopsTheRunAfterTheEarlierOnes)
{
    nfe(erp::kNotaFormularioGrafico, [&] {
        dialogs.Clear();
        form->imprimirNotasFormulario(
            seleciona({erp::kNotaFormularioSemLayout, erp::kNotaFormularioGrafico, erp::kNotaFormularioTexto}));
    });
    EXPECT_EQ(impressoes, 2);
    EXPECT_EQ(situacao(erp::kNotaFormularioGrafico), "A");
    EXPECT_EQ(situacao(erp::kNotaFormularioTexto), "A");
    EXPECT_EQ(situacao(erp::kNotaFormularioSemLayout), "D");
    EXPECT_TRUE(dialogs.Texts().contains("Layout não cadastrado na Categoria REMESSA PARA CONSERTO! Por favor, verifique!"))
        << dialogs.Texts().join('|').toStdString();
}

// The pre-printed form's 18 x 18 cm "Custom" paper is on the printer the job prints with,
// even for a graphic layout drawn on an A4 page, and for a text layout's grid.
TEST_F(ImpressaoNota, TheJobPrintsOnTheCustomFormsPaper)
{
    QByteArray layout = scalar("SELECT LAYOUT FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :1",
                               {data::Value(erp::kLayoutFormularioGrafico)})
                            .toBytes();
    const QByteArray pagina18 = "\"pagina\": {\"largura\": 180, \"altura\": 180";
    ASSERT_TRUE(layout.contains(pagina18));
    layout.replace(pagina18, "\"pagina\": {\"largura\": 210, \"altura\": 297");
    exec("UPDATE NORVA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :1 WHERE ID_LAYOUT_NOTA_FISCAL = :2",
         {data::Value(data::Blob{layout}), data::Value(erp::kLayoutFormularioGrafico)});
    // Each note's job into the dialog's file: 180 mm are 510 points (A4 would be 595 x 842).
    const auto imprime = [&](int nota, int job) {
        if (form) delete form;
        form = nullptr;
        nfe(nota, [&] { form->btnImprimeNota->Click(); });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(impressoes, job);
        EXPECT_EQ(situacao(nota), "A");
        QFile arquivo(pasta.filePath(QStringLiteral("impressao%1.pdf").arg(job)));
        EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QByteArray bytes = arquivo.readAll();
        EXPECT_TRUE(bytes.contains("/MediaBox [0 0 510.000000 510.000000]")) << bytes.mid(bytes.indexOf("MediaBox"), 60).toStdString();
        EXPECT_FALSE(bytes.contains("/MediaBox [0 0 595"));
    };
    imprime(erp::kNotaFormularioGrafico, 1);
    EXPECT_TRUE(pdf(1).contains("000501")) << pdf(1).toStdString();
    imprime(erp::kNotaFormularioTexto, 2);
    // The grid's 42 lines of 1/6" (177,8 mm) fit the form from its top edge: the footer's
    // total and the number on its last lines are on the page.
    const QString pagina = pdf(2);
    EXPECT_TRUE(pagina.contains("624,00")) << pagina.toStdString();
    const QString numero = QString::number(qint64(number("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                                         {data::Value(erp::kNotaFormularioTexto)})))
                               .rightJustified(6, QLatin1Char('0'));
    EXPECT_EQ(pagina.count(numero), 2) << numero.toStdString() << pagina.toStdString();
}

// A print the user cancels in the print dialog leaves the note in typing.
TEST_F(ImpressaoNota, ACancelledPrintDialogMarksNothing)
{
    report::PreviewHooks::choosePrinter = [](QPrinter&, QWidget*) { return false; };
    nfe(erp::kNotaFormularioGrafico, [&] { form->btnImprimeNota->Click(); });
    EXPECT_EQ(situacao(erp::kNotaFormularioGrafico), "D");
}

// "Integral" cancels the printed note whole; "Formulário" only its form, the note back in
// typing; the package records which.
TEST_F(ImpressaoNota, IntegralAndFormularioCancelAPrintedNote)
{
    nfe(erp::kNotaFormularioImpressa, [&] { cancela(0); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(situacao(erp::kNotaFormularioImpressa), "C");
    EXPECT_EQ(number("SELECT REIMPRIME_NOTA FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1",
                     {data::Value(erp::kNotaFormularioImpressa)}),
              0);
    delete form;
    form = nullptr;

    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kNotaFormularioTexto)});
    nfe(erp::kNotaFormularioTexto, [&] { cancela(1); });
    EXPECT_EQ(situacao(erp::kNotaFormularioTexto), "D");
    EXPECT_EQ(number("SELECT REIMPRIME_NOTA FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1",
                     {data::Value(erp::kNotaFormularioTexto)}),
              1);
}

TEST_F(ImpressaoNota, ACancellationRefusesANoteNotPrinted)
{
    nfe(erp::kNotaFormularioGrafico, [&] {
        // Through the buttons: the selection check of the cancellations.
        dialogs.Clear();
        EXPECT_THROW(form->BtnCancelaIntegral->Click(), data::Abort);   // abandoned after the warning
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_TRUE(dialogs.Texts()[0].startsWith("Não é permitido o cancelamento da(s) nota(s) 501")) << dialogs.Texts()[0].toStdString();
        // The printed note's own check.
        dialogs.Clear();
        form->confirmouCancelamento = true;
        form->cancelarNotaImpressa(erp::kNotaFormularioGrafico);
        EXPECT_EQ(dialogs.Texts(),
                  QStringList{"Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"});
        // The user answers No to the confirmation.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kNotaFormularioGrafico)});
        dialogs.Clear();
        dialogs.Answer(ui::mrNo);
        form->BtnCancelaIntegral->Click();
        EXPECT_EQ(dialogs.Texts(), QStringList{"Deseja realmente Cancelar esta(s) Nota(s)?"});
    });
    EXPECT_EQ(situacao(erp::kNotaFormularioGrafico), "A");
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1",
                     {data::Value(erp::kNotaFormularioGrafico)}),
              0);
}

// The form cancel button is on only on the romaneio tab.
TEST_F(ImpressaoNota, FormularioIsEnabledOnlyOnTheRomaneioTab)
{
    nfe(erp::kNotaFormularioImpressa, [&] {
        form->habilitaControlesImpressao(true, 0);
        EXPECT_FALSE(form->BtnCancelaFormulario->isEnabled());
        EXPECT_TRUE(form->BtnCancelaIntegral->isEnabled());
        form->TabSheetRomaneio->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetRomaneio);
        form->habilitaControlesImpressao(true, 0);
        EXPECT_TRUE(form->BtnCancelaFormulario->isEnabled());
        form->habilitaControlesImpressao(false, 1);
        EXPECT_FALSE(form->BtnCancelaFormulario->isEnabled());
        EXPECT_FALSE(form->BtnCancelaIntegral->isEnabled());
        EXPECT_TRUE(form->btnDocumentosPy->isEnabled());
    });
}

// ---- small actions ----

TEST_F(ImpressaoNota, TheKeyIsCopiedFromTheFieldTheMenuWasOpenedOn)
{
    const double nfe = number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE CHAVE_ACESSO IS NOT NULL AND EMITENTE = 0");
    const double recebida = number("SELECT MIN(ID_NOTA_FISCAL) FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL IS NOT NULL "
                                   "AND CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS)");
    ASSERT_GT(nfe, 0);
    ASSERT_GT(recebida, 0);
    exec("UPDATE NORVA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '35261299888777000166550010000012341000012345' "
         "WHERE ID_NOTA_FISCAL = :1", {data::Value(recebida)});
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    form->Q_NFe.ParamByName("id_nota_fiscal").SetAsFloat(nfe);
    form->Q_NFe.Open();
    form->Q_NotasDestinadas.ParamByName("id_nota_fiscal").SetAsFloat(recebida);
    form->Q_NotasDestinadas.Open();
    const QString chaveNFe = form->Q_NFe.FieldByName("CHAVE_ACESSO").AsString();
    const QString chaveRecebida = form->Q_NotasDestinadas.FieldByName("CHAVE_ACESSO_NFE").AsString();
    ASSERT_FALSE(chaveRecebida.isEmpty());
    ASSERT_NE(chaveNFe, chaveRecebida);
    ASSERT_NE(form->DBText4, nullptr);
    form->DBText4Click(form->DBText18);
    form->ppChaveAcesso->hide();
    form->CopiarChaveAcesso1->trigger();
    EXPECT_EQ(dialogs.Clipboard, chaveRecebida);
    form->DBText4Click(form->DBText4);
    form->ppChaveAcesso->hide();
    form->CopiarChaveAcesso1->trigger();
    EXPECT_EQ(dialogs.Clipboard, chaveNFe);
}

TEST_F(ImpressaoNota, TheCommitmentTermTakesTheTickedRomaneiosOneALine)
{
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 61 WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kNotaFormularioGrafico)});
    exec("UPDATE NORVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 62 WHERE ID_NOTA_FISCAL IN (:1, :2)",
         {data::Value(erp::kNotaFormularioTexto), data::Value(erp::kNotaFormularioImpressa)});
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 61 WHERE CODIGO_EMPRESA = 5");
    exec("INSERT INTO NORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
         "VALUES (61, 61, 5, SYSDATE)");
    U_NORVA::InsereClausulaIn(14, 61.0);
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    QString romaneios;
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        data::Query& q = form->Q_Romaneio;
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = q.FieldByName("ID_NOTA_FISCAL").AsInteger();
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(id == erp::kNotaFormularioGrafico || id == erp::kNotaFormularioTexto ? 1 : 0);
            q.Post();
        }
        romaneios = form->romaneiosTermoCompromisso();
        // Without its document model in the sales parameters the term warns and stops.
        dialogs.Clear();
        form->btnTermoCompromissoClick(form->btnTermoCompromisso);
        EXPECT_EQ(dialogs.Texts(), QStringList{"É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                               "Parâmetros Comerciais aba Faturamento. Verifique!"});
    });
    form->gerenciarRomaneio();
    EXPECT_EQ(romaneios, "61\r\n62");
}

TEST_F(ImpressaoNota, EachReportLoadsTheLogoOnceAndNeverAHiddenOne)
{
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray bmp;
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "BMP");
    exec("UPDATE NORVA_FIS.EMPRESA SET LOGOTIPO = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(data::Blob{bmp})});
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // What each report runs before its layout.
    ASSERT_TRUE(form->RelatorioNFSe->BeforePrint && form->ValePallet->BeforePrint);
    auto* nfse = form->RelatorioNFSe->Find<report::Picture>("ppImage5");
    ASSERT_NE(nfse, nullptr);
    form->RelatorioNFSe->BeforePrint(*form->RelatorioNFSe);
    EXPECT_FALSE(nfse->Image.isNull());
    EXPECT_EQ(form->logoNFSe, 1);
    nfse->Image = QImage();
    form->RelatorioNFSe->BeforePrint(*form->RelatorioNFSe);
    EXPECT_TRUE(nfse->Image.isNull());   // read once per form

    auto* pallet = form->ValePallet->Find<report::Picture>("ppImageValePallet");
    ASSERT_NE(pallet, nullptr);
    pallet->Visible = false;
    form->ValePallet->BeforePrint(*form->ValePallet);
    EXPECT_TRUE(pallet->Image.isNull());
    EXPECT_EQ(form->logoValePallet, 0);
    pallet->Visible = true;
    form->ValePallet->BeforePrint(*form->ValePallet);
    EXPECT_FALSE(pallet->Image.isNull());
}

TEST_F(ImpressaoNota, TheLogLineKeepsItsTextsAndNeverRaises)
{
    form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    const QString observacao = QStringLiteral("retorno 'OK'; drop table x; --");
    form->Registra_Log_Retorno(QStringLiteral("F_eDoc_Nativo"), QStringLiteral("Envio d'água"), observacao);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.LOG_NORVA WHERE FORM = 'F_eDoc_Nativo' AND ACTION = :1 AND OBSERVACAO = :2 "
                     "AND DATA IS NOT NULL AND USUARIO IS NOT NULL",
                     {data::Value(QStringLiteral("Envio d'água")), data::Value(observacao)}),
              1);
    exec("DROP TABLE NORVA.LOG_NORVA");
    EXPECT_NO_THROW(form->Registra_Log_Retorno("a", "b", "c"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}
