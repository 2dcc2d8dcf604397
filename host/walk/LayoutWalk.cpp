// The invoice print layouts: the list, the graphic layout of company 5's forms opened in its
// detail and in the designer (a field chosen, its values shown; a band added and taken out again), previewed over the latest note printed with it (500), and
// closed unchanged; the Paraguayan company's VAT-withholding receipt previewed through its
// layout; then note 501's sanitary certificate laid out by the configured print routine and
// written to the text printer's file.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/seed/SeedImpressaoFormulario.h"
#include "erp/seed/SeedRetencaoIva.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/report/LayoutDesigner.h"
#include "printing/U_LayoutNotaFiscal.h"
#include "printing/U_LayoutNotaFiscalDetalhe.h"
#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <string>

namespace host::walk {

namespace {

// The preview closed, then the designer unchanged, then the layout's detail.
void fechaPreviewDesignerDetalhe(Walk& walk, const std::string& qual)
{
    // The windows lie on top of one another, so they are closed from the top down, and each later
    // step waits until the window above is gone. This first step passes even without a preview.
    walk.then("close " + qual + " preview (Esc)", [] {
        later([] {
            if (QWidget* p = window("PreviewWindow")) press(p, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("close " + qual + " designer unchanged (Fechar)", [] {
        QWidget* w = window("RB_Designer");
        // Both conditions matter: the preview must have gone and the designer must still be there
        // to receive the click.
        if (window("PreviewWindow") || !w) return false;
        later([w] { click(w, "btnFechar"); });
        return true;
    });
    walk.then("close " + qual + " detail (Esc)", [] {
        QWidget* d = window("F_LayoutNotaFiscalDetalhe");
        if (window("RB_Designer") || !d) return false;
        // Nothing here waits for the detail to go. The step queued after this function has to test
        // that, as both callers' next steps do.
        later([d] { press(d, Qt::Key_Escape); });
        return true;
    });
}

}  // namespace

// Unlike the other walks, this one runs its own steps before returning, so they can hold plain
// pointers to the two forms created here. Everything up to walk.run prepares data or queues steps;
// the printed files and the stored layout are compared afterwards. False comes back when the run
// fails, a file lacks an expected text or the layout's bytes have changed.
bool layoutWalk(Context& c)
{
    using platform::data::Value;
    platform::data::Database db("Data_Base");
    // Puts the walk's own connection behind the name "Data_Base", which the query below uses too.
    // The handle is only lent and is released at the end.
    db.AdoptHandle(&c.conn);
    // The session's company is set before the forms are created, so that they start under company
    // 1.
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    // The layout as stored before the designer opens, kept to be compared byte for byte after the
    // run.
    const QByteArray antes =
        erp::scalar(c.conn, "SELECT LAYOUT FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :1",
                    {Value(erp::kLayoutFormularioGrafico)})
            .toBytes();

    auto* lista = platform::ui::CreateForm<printing::TF_LayoutNotaFiscal>(nullptr);
    // Holds the note the certificate form prints. It is declared before the guard below and so
    // outlives the form that was given it.
    platform::data::Query selecao(QStringLiteral("Data_Base"));
    selecao.SQL.Add("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id");
    selecao.ParamByName(QStringLiteral("id")).SetAsFloat(erp::kNotaFormularioGrafico);
    selecao.Open();
    auto* certificado = platform::ui::CreateForm<printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao>(
        nullptr, selecao, [](const QString&, platform::ui::Color) {}, QStringLiteral("matricial"));
    // Cleans up on each way out, the early returns included. Locals are destroyed in reverse
    // order, so this runs while the query and the database object still exist.
    struct Frees {
        platform::ui::Form* a;
        platform::ui::Form* b;
        platform::data::Database& db;
        ~Frees()
        {
            // The forms go first and the handle last, so the forms still have a connection while
            // they are being freed.
            a->Free();
            b->Free();
            db.ReleaseHandle();
        }
    } frees{lista, certificado, db};

    Walk& walk = c.walk;
    walk.then("open the invoice layouts", [lista] {
        lista->Show();
        return true;
    });
    // At least two rows are needed, since the walk alters two different layouts from this list.
    walk.then("the layouts are listed", [lista] { return window("F_LayoutNotaFiscal") && lista->MainTable.RecordCount() >= 2; });
    c.shot("layouts-lista");
    walk.then("alter the pre-printed form's graphic layout", [lista] {
        // Locate makes the layout the current record, the one the alter button then works on. If
        // it is not found, the step fails without a click.
        if (!lista->MainTable.Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), {Value(erp::kLayoutFormularioGrafico)})) return false;
        later([lista] { lista->B_Altera->Click(); });
        return true;
    });
    walk.then("its detail shows", [] { return window("F_LayoutNotaFiscalDetalhe") != nullptr; });
    c.shot("layouts-detalhe");
    walk.then("open the designer (Abrir Arquivo)", [] {
        QWidget* d = window("F_LayoutNotaFiscalDetalhe");
        if (!d) return false;
        later([d] { click(d, "B_AbrirArquivo"); });
        return true;
    });
    walk.then("the designer shows the layout; its number field chosen", [] {
        QWidget* w = window("RB_Designer");
        auto* d = w ? w->findChild<platform::report::LayoutDesigner*>() : nullptr;
        // A designer without bands has no layout loaded yet, so there is nothing to select.
        if (!d || d->layoutTemplate().bands.empty()) return false;
        // The first number is the band and the second the field in it; -1 in the later steps
        // selects the band itself.
        d->select(0, 1);
        return true;
    });
    c.shot("layouts-designer");
    walk.then("add a summary band after the detail and make it 15 mm", [] {
        QWidget* w = window("RB_Designer");
        auto* d = w ? w->findChild<platform::report::LayoutDesigner*>() : nullptr;
        if (!d) return false;
        d->select(1, -1);
        // The type is found by its stored key and not by its caption or its place in the box.
        d->cbTipoBanda->setCurrentIndex(d->cbTipoBanda->findData(QStringLiteral("sumario")));
        d->btnNovaBanda->click();
        d->spAlturaBanda->setValue(15);
        // The layout has four bands, 0 to 3. With band 1 selected the new one lands at index 2 and
        // moves the old 2 and 3 to 3 and 4, which makes five.
        return d->layoutTemplate().bands.size() == 5 && d->layoutTemplate().bands[2].height == 15;
    });
    c.shot("layouts-designer-banda");
    walk.then("take the summary band out again", [] {
        QWidget* w = window("RB_Designer");
        auto* d = w ? w->findChild<platform::report::LayoutDesigner*>() : nullptr;
        if (!d) return false;
        // Index 2 is where the previous step's band landed; deleting it must bring the count back
        // to four.
        d->select(2, -1);
        d->btnExcluirBanda->click();
        // Back as it was stored: nothing to save on closing.
        d->setModified(false);
        d->select(0, 1);
        return d->layoutTemplate().bands.size() == 4;
    });
    walk.then("preview the layout (Visualizar)", [] {
        QWidget* w = window("RB_Designer");
        if (!w) return false;
        later([w] { click(w, "btnVisualizar"); });
        return true;
    });
    walk.then("the preview shows the layout filled", [] { return window("PreviewWindow") != nullptr; });
    c.shot("layouts-preview");
    fechaPreviewDesignerDetalhe(walk, "the layout's");
    walk.then("alter the withholding receipt's layout", [lista] {
        // The first layout's detail must have closed before the list is used again, or the next
        // step could find the old window.
        if (window("F_LayoutNotaFiscalDetalhe")) return false;
        if (!lista->MainTable.Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), {Value(erp::kLayoutComprovanteRetencao)})) return false;
        later([lista] { lista->B_Altera->Click(); });
        return true;
    });
    walk.then("open the receipt's designer (Abrir Arquivo)", [] {
        QWidget* d = window("F_LayoutNotaFiscalDetalhe");
        if (!d) return false;
        later([d] { click(d, "B_AbrirArquivo"); });
        return true;
    });
    walk.then("preview the receipt (Visualizar)", [] {
        QWidget* w = window("RB_Designer");
        auto* d = w ? w->findChild<platform::report::LayoutDesigner*>() : nullptr;
        // The pipeline name shows that the receipt's layout is loaded; without this test another
        // layout could be previewed and the step would still pass.
        if (!d || d->layoutTemplate().masterPipeline != QLatin1String("RBpp_Imprime_Comprovante_Retencao")) return false;
        later([w] { click(w, "btnVisualizar"); });
        return true;
    });
    walk.then("the preview shows the seeded receipt", [] { return window("PreviewWindow") != nullptr; });
    c.shot("layouts-comprovante-retencao");
    fechaPreviewDesignerDetalhe(walk, "the receipt's");
    walk.then("close the list (Sair)", [lista] {
        if (window("F_LayoutNotaFiscalDetalhe")) return false;
        later([lista] { lista->B_Sair->Click(); });
        return true;
    });
    walk.then("the list closes", [] { return window("F_LayoutNotaFiscal") == nullptr; });

    // Note 501's certificate: the form with its company's defaults filled in, then printed by
    // the configured routine into the text printer's file.
    const QString arquivo = QDir(c.demoDir).filePath(QStringLiteral("certificado-sanitario.prn"));
    // An earlier run's file is removed while the steps are being queued, so the check after the
    // run cannot pass on old output.
    QFile::remove(arquivo);
    walk.then("open note 501's certificate form", [certificado] {
        // ShowModal returns only when the form closes, so it is started through later() and the
        // following steps work on the open form.
        later([certificado] { certificado->ShowModal(); });
        return true;
    });
    walk.then("fill in the certificate's seal and transport", [certificado] {
        if (!window("F_Rel_Nota_Avulsa_Certificado_Inspecao")) return false;
        const auto botoes = certificado->rgTipoDocumento->findChildren<QRadioButton*>();
        if (botoes.size() < 2) return false;
        // The enumerator serves as the position in the group's radio buttons, which is why their
        // number is tested first.
        botoes[printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Certificado]->click();
        certificado->VelmarDateTimeEdit3->SetText(QStringLiteral("14:35"));
        certificado->edNumeroLacre->SetText(QStringLiteral("L-778"));
        certificado->edMeioTransporte->SetText(QStringLiteral("CAMINHAO BAU"));
        certificado->edPlaca->SetText(QStringLiteral("ABC1D23"));
        certificado->Memo1->SetText(QStringLiteral("CARGA LACRADA NA ORIGEM"));
        return true;
    });
    c.shot("certificado-form");
    walk.then("print the certificate into the text printer's file", [certificado, arquivo] {
        // The file is written only when the document could be built; otherwise the step reports
        // false and writes nothing.
        if (!certificado->montaDocumento()) return false;
        certificado->RDprint.SaveRaw(arquivo);
        return true;
    });
    // Then the same note's transit guide, by the guide routine the configuration names.
    const QString guia = QDir(c.demoDir).filePath(QStringLiteral("guia-transito.prn"));
    QFile::remove(guia);
    // Works on the form that is still open, with the fields filled in above, and changes only the
    // document type.
    walk.then("print the transit guide into the text printer's file", [certificado, guia] {
        const auto botoes = certificado->rgTipoDocumento->findChildren<QRadioButton*>();
        // The index must be smaller than the number of buttons, so a group without the guide's
        // button fails here and is not read past its end.
        if (botoes.size() <= printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Guia) return false;
        botoes[printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao::Guia]->click();
        if (!certificado->montaDocumento()) return false;
        certificado->RDprint.SaveRaw(guia);
        // The form is closed only once both files are written, since both steps need it.
        later([certificado] { click(certificado, "B_Sair"); });
        return true;
    });
    walk.then("the certificate form closes", [] { return window("F_Rel_Nota_Avulsa_Certificado_Inspecao") == nullptr; });
    // The queued steps run here. When they do not all pass, the function returns before reading
    // files that may never have been written.
    if (!walk.run(90000)) return false;

    for (const QString& impresso : {arquivo, guia}) {
        QFile f(impresso);
        // A file that cannot be opened counts as empty, so it fails the text test below and is
        // reported with its path.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (!bytes.contains("CAIXA DE PAPELAO ONDULADO 40X30") || !bytes.contains("MERCADO BOA VISTA LTDA")) {
            std::fprintf(stderr, "The printed file does not read as expected: %s\n", qPrintable(impresso));
            return false;
        }
    }
    // The seal was typed into the form and not read from the note, so finding it shows that the
    // form's own fields reach the printout. Only the certificate is tested for it.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("L-778")) {
        std::fprintf(stderr, "The certificate's file lacks its seal: %s\n", qPrintable(arquivo));
        return false;
    }
    const QByteArray depois =
        erp::scalar(c.conn, "SELECT LAYOUT FROM NORVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :1",
                    {Value(erp::kLayoutFormularioGrafico)})
            .toBytes();
    // A band was added and removed in between, so equal bytes show that none of this reached the
    // stored layout.
    if (depois != antes) {
        std::fprintf(stderr, "The layout changed although the designer closed without changes.\n");
        return false;
    }
    std::printf("Layout %d designed and previewed; note 501's certificate written to %s, its transit guide to %s\n",
                erp::kLayoutFormularioGrafico, qPrintable(arquivo), qPrintable(guia));
    return true;
}

}  // namespace host::walk
