// The e-document manager's preview of the authorised NF-e: the DANFE the manager opens is
// caught instead of going to a desktop viewer, and its first page is written to a PNG; then
// the note's certificate form.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

// Keeps the files the module hands to the desktop during the walk: nothing is opened.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Paths pile up in the order they were opened and this class never empties the list, so a step
    // that waits for a new file compares the size before and after.
    QStringList files;
    // Qt does not own the receiver of a URL handler, so the registration is withdrawn before the
    // object goes.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
public slots:
    // Has to stay a slot of this name, because setUrlHandler finds it by the string "open".
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

// The handler is installed on the first call, so a file the module opens before that still goes to
// the desktop.
OpenedFiles& catcher()
{
    // The static initialiser runs once. It needs a living application, because qApp becomes the
    // parent and deletes the object.
    static OpenedFiles* f = [] {
        auto* o = new OpenedFiles;
        o->setParent(qApp);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), o, "open");
        return o;
    }();
    return *f;
}

// The newest own NF-e of company 1 that is authorised and has its XML.
double authorisedNfe(platform::data::Connection& c)
{
    return erp::scalar(c, "SELECT MAX(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND SITUACAO = 'A' "
                          "AND CODIGO_EMPRESA = 1 AND ARQUIVO_NFE IS NOT NULL")
        .toDouble();
}

}  // namespace

// Hands out the live list, not a copy. Calling it also installs the handler, which the preview
// step below relies on.
QStringList& openedFiles() { return catcher().files; }

void printWalk(Context& c) {
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    c.listFrom(QDate::currentDate().addDays(-400));
    // The number alone could match another invoice, so the row must also belong to company 1 and
    // point at the NF-e that authorisedNfe finds.
    c.chooseInvoice("choose the invoice of the authorised NF-e", [&conn](double n) {
        return erp::scalar(conn,
                           "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE WHERE NE.CODIGO_EMPRESA = 1 "
                           "AND NE.NOTA_ENTRADA = :1 AND NE.ID_NOTA_FISCAL = :2",
                           {platform::data::Value(n), platform::data::Value(authorisedNfe(conn))})
                   .toDouble() > 0;
    });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = Context::list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
    walk.then("the e-document manager shows", [] { return Context::manager() != nullptr; });
    // walk.run is not called in this function, so the count two steps share lives on the heap and
    // not in a local.
    auto before = std::make_shared<qsizetype>(0);
    // The count is taken before the click, so a file opened during the click itself already counts
    // as new.
    walk.then("preview the authorised NF-e", [before] {
        *before = openedFiles().size();
        click(Context::manager(), "btnPreview");
        return true;
    });
    // The name carries no extension because pdftoppm adds ".png" itself; the later uses append it
    // by hand.
    const QString page1 = c.demoDir + "/" + c.numbered("danfe-page1");
    walk.then("the DANFE is opened and its first page written", [&c, before, page1] {
        if (openedFiles().size() <= *before) return false;
        const QString pdf = openedFiles().back();
        // The last file opened must be a DANFE by its name; any other file leaves the step
        // unfulfilled.
        if (!QFileInfo(pdf).fileName().startsWith(QLatin1String("Danfe"))) return false;
        QProcess png;
        // The arguments -f 1 -l 1 keep to the first page, and -singlefile leaves the page number
        // out of the output name, so the picture lands exactly at page1 plus ".png".
        png.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, page1});
        // False as well when the tool cannot be started or takes longer than 30 seconds.
        if (!png.waitForFinished(30000) || png.exitCode() != 0) return false;
        c.addShot(page1 + ".png");
        std::printf("DANFE of the authorised NF-e: %s\n", qPrintable(pdf));
        return true;
    });
    c.shot("danfe-preview-progress");
    // "Certificados" on the authorised NF-e: the certificate form, looked at and closed unprinted.
    walk.then("press \"Certificados\"", [] {
        QWidget* m = Context::manager();
        // A button that exists but is hidden for this note fails the step instead of being
        // clicked.
        if (!child(m, "BtnCertificados") || !child(m, "BtnCertificados")->isVisible()) return false;
        later([m] { click(m, "BtnCertificados"); });
        return true;
    });
    walk.then("the certificate form shows with its caption", [] {
        QWidget* f = window(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"));
        if (!f || f->windowTitle() != QStringLiteral("Parâmetros de Impressão do Certificado / Guia")) return false;
        std::printf("Certificate form: %s\n", qPrintable(f->windowTitle()));
        return true;
    });
    c.shot("certificate-form");
    walk.then("close the certificate form", [] {
        click(window(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao")), "B_Sair");
        return true;
    });
    walk.then("back on the manager", [] {
        return window(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao")) == nullptr && Context::manager() != nullptr;
    });
    walk.then("close the manager (Esc)", [] {
        later([] {
            // Looked up again when the callback runs, since the manager may have closed by then.
            if (QWidget* m = Context::manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [] { return Context::manager() == nullptr && Context::list() != nullptr; });
    c.check([page1] {
        // The size of a file that does not exist is 0, so this one test covers both a missing and
        // an empty picture.
        if (QFileInfo(page1 + ".png").size() > 0) return true;
        std::printf("The DANFE's first page was not written: %s.png\n", qPrintable(page1));
        return false;
    });
}

}  // namespace host::walk

#include "PrintWalk.moc"
