// The correction letter of the authorised NF-e: its list opened from the invoice list, a
// letter typed and sent to the demo's tax authority on loopback, mailed to the recipient
// through a loopback mail server, and previewed (its PDF's first page as a picture); later
// the NF-e's event query shows the letter the authority registered.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "walk/AutoridadeDemo.h"
#include "fakes/sefaz/FakeSefazEventos.h"
#include "fakes/smtp/FakeSmtp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

// Typed key by key: the keyboard of the walk types plain ASCII.
const char* const kTexto = "Endereco de entrega: Rua das Palmeiras, 450 - galpao 3";

// The files the module hands to the desktop (the letter's PDF), kept instead of opened.
class Abertos : public QObject {
    Q_OBJECT
public:
    // Paths are kept in the order they arrive; the preview step waits for the first and reads the
    // last.
    QStringList arquivos;
public slots:
    // Qt calls this slot by the name given to setUrlHandler, so the name, the Q_OBJECT macro and
    // the moc include at the end of the file must stay together.
    void abre(const QUrl& u) { arquivos << u.toLocalFile(); }
};

// The demo's tax authority and mail server, from the letter to the event query (the
// authority keeps the letter it registered); what the walk changed is undone when it ends.
struct Servicos {
    // The same authority as the cancellation walk's, so the events of both walks gather in one
    // place.
    std::shared_ptr<AutoridadeDemo> autoridade = AutoridadeDemo::partilhada();
    // Null until inicia has made the certificate and password it needs, and null again after
    // termina.
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
    // The URL handler points at this member, so it must be unregistered before the object is
    // destroyed.
    Abertos abertos;
    // Set by inicia. The last three are the paths that aponta writes into the component's
    // configuration each time it is called.
    QString chave, bundle, tabela, xml;
    // idNota is the fiscal note's key for the queries; numeroInvoice is the invoice number
    // compared on the list.
    double idNota = 0, numeroInvoice = 0;

    // Stops with false at the first thing missing. The configuration and the URL handler come
    // last, when the certificate bundle and the address table they rely on exist. The changes made
    // to the database before that point are not rolled back here.
    bool inicia(platform::data::Connection& conn, const QString& demoDir)
    {
        // MAX over no rows yields one null, so the null test below covers the case of no
        // authorised NF-e.
        const platform::data::Value id = erp::scalar(conn,
            "SELECT MAX(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND SITUACAO = 'A' "
            "AND CODIGO_EMPRESA = 1 AND ARQUIVO_NFE IS NOT NULL");
        if (id.isNull()) return false;
        idNota = id.toDouble();
        chave = erp::scalar(conn, "SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString();
        numeroInvoice = erp::scalar(conn, "SELECT MAX(NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1 "
                                          "AND ID_NOTA_FISCAL = :1", {id}).toDouble();
        // The authority has to be running before it is given the note and before its certificate
        // bundle is read further down.
        if (!autoridade->inicia(conn, demoDir)) return false;
        fakes::FakeSefazEventos::Nota nota;
        nota.nProt = erp::scalar(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString();
        autoridade->sefaz.eventos().setNota(chave, nota);
        // A table of its own: another walk's authority writes the shared one.
        tabela = QDir(demoDir).filePath(QStringLiteral("servidores_nfe_cce.txt"));
        // QFile::copy does not overwrite, so a table left by an earlier walk would make the copy
        // fail.
        QFile::remove(tabela);
        if (!QFile::copy(QDir(demoDir).filePath(QStringLiteral("servidores_nfe_demo.txt")), tabela)) return false;
        xml = QDir(demoDir).filePath(QStringLiteral("xml"));

        // The mail server's certificate from an authority of its own, trusted beside the
        // tax authority's.
        const erp::ParPem ca = erp::criaAutoridadeTeste(QStringLiteral("Demo SMTP"));
        // The server certificate is issued by the authority created just above; only that
        // authority's certificate goes into the bundle, while the server gets its own certificate
        // and key.
        const erp::ParPem cert = erp::emiteCertificadoTeste(ca, QStringLiteral("smtp"), erp::UsoCertificado::Servidor);
        // The clock in milliseconds makes the password differ from run to run. The same text goes
        // to the mail server here and to the module's parameters below, and the two must agree.
        const QString senhaSmtp = QStringLiteral("demo-smtp-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        smtp = std::make_unique<fakes::smtp::FakeSmtp>(QStringLiteral("faturamento@norva.example"), senhaSmtp,
                                                       cert.certificado, cert.chave);
        bundle = QDir(demoDir).filePath(QStringLiteral("ca_cce.pem"));
        // Both authorities go into one file because the configuration names a single bundle. The
        // newline keeps the end of one PEM block off the line where the next begins, and the close
        // writes everything out before the component is pointed at the file.
        QFile b(bundle), s(autoridade->sefaz.caBundle());
        if (!b.open(QIODevice::WriteOnly | QIODevice::Truncate) || !s.open(QIODevice::ReadOnly)) return false;
        b.write(s.readAll() + "\n" + ca.certificado);
        b.close();
        // The port is the one the server reports, so this must follow its construction. Company
        // 1's mail settings are overwritten, sender and login included.
        erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :1, "
                        "EMAIL_REMETENTE = 'faturamento@norva.example', USUARIO_AUT_SMTP = 'faturamento@norva.example', "
                        "SENHA_EMAIL = :2 WHERE CODIGO_EMPRESA = 1",
                  {platform::data::Value(smtp->porta()), platform::data::Value(senhaSmtp)});
        const platform::data::Value entidade =
            erp::scalar(conn, "SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
        // An address is added only when the recipient has none of type 'FA', so an existing one is
        // kept and a repeated walk adds no second row.
        if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :1 AND TIPO_MAIL = 'FA'",
                        {entidade}).toDouble() == 0)
            erp::exec(conn, "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                            "VALUES (NORVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'FA', 'faturamento@cliente.example')",
                      {entidade});
        aponta();
        // From here file addresses opened through QDesktopServices go to abertos instead of a
        // viewer.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "abre");
        return true;
    }
    // The NF-e component pointed at this authority (again, after another walk's).
    void aponta()
    {
        // The file lies beside the running program and is shared with other walks, which is why
        // these values are written again before the event query. sync puts them on disk at once
        // instead of at Qt's own time.
        QSettings ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nfeConfig.ini")),
                      QSettings::IniFormat);
        ini.setValue(QStringLiteral("NFe/Ambiente"), 2);
        ini.setValue(QStringLiteral("NFe/CaBundle"), bundle);
        ini.setValue(QStringLiteral("NFe/ArquivoServidores"), tabela);
        ini.setValue(QStringLiteral("NFe/DiretorioXml"), xml);
        ini.sync();
    }
    void termina()
    {
        // The handler goes first, as abertos does not outlive this object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        smtp.reset();
        aponta();
        autoridade->termina();
    }
};

// From the letter to the event query.
std::shared_ptr<Servicos>& servicos()
{
    // Empty until cceWalk fills it, and kept between the two walks. The event query may therefore
    // find it empty, which is why its steps test it before use.
    static std::shared_ptr<Servicos> s;
    return s;
}

// Both walks choose the invoice this way. The number is read when the predicate runs, since the
// starting step fills it in; without services no invoice matches.
void escolheNota(Context& c)
{
    c.listFrom(QDate::currentDate().addDays(-365));
    c.chooseInvoice("choose the invoice of the authorised NF-e", [](double n) {
        return servicos() && n == servicos()->numeroInvoice;
    });
}

}  // namespace

void cceWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    // The object is made before any step is added, but nothing in it is started until the first
    // step calls inicia.
    servicos() = std::make_shared<Servicos>();
    walk.then("start the demo's tax authority and mail server on loopback", [&conn, dir = c.demoDir] {
        if (!servicos()->inicia(conn, dir)) {
            std::printf("The correction letter's services did not start.\n");
            return false;
        }
        std::printf("Correction letter of the NF-e %s\n", qPrintable(servicos()->chave));
        return true;
    });
    escolheNota(c);
    // The two windows are looked up at each call, so a step sees null once a dialog has closed
    // instead of holding a stale pointer.
    auto lista = [] { return window("F_CartaCorrecaoEletronicaComponente"); };
    auto texto = [] { return window("F_CartaCorrecaoEletronicaDetalhe"); };
    walk.then("press \"Carta Correção\"", [] {
        later([] { click(Context::list(), "btnCartaCorrecao"); });
        return true;
    });
    walk.then("the correction-letter list shows", [lista] { return lista() != nullptr; });
    c.shot("cce-list");
    walk.then("a new letter (Novo)", [lista] {
        later([lista] { click(lista(), "B_Novo"); });
        return true;
    });
    walk.then("type the correction", [texto] {
        if (!texto()) return false;
        typeInto(texto(), "cxMemoTextoCorrecao", QString::fromUtf8(kTexto), true);
        return true;
    });
    c.shot("cce-text");
    walk.then("send it (OK)", [texto] {
        later([texto] { click(texto(), "B_Grava"); });
        return true;
    });
    // Remembers the log last printed between runs of the next step's function, so an unchanged log
    // is printed once and a longer one is printed again.
    auto visto = std::make_shared<QString>();
    walk.then("the letter is registered and the dialog closes", [texto, lista, visto] {
        // What the send wrote, once it is there.
        if (auto* log = child<QTextEdit>(texto(), "logProgresso"); log && log->toPlainText() != *visto) {
            *visto = log->toPlainText();
            std::printf("Correction letter progress:\n%s\n", qPrintable(*visto));
        }
        // The dialog closing is not enough; the letter list must still be open, as the preview is
        // started from it.
        return texto() == nullptr && lista();
    });
    c.shot("cce-sent");
    // The path has no extension: with -singlefile, pdftoppm adds ".png" itself, and the same
    // ending is added when the picture is recorded.
    const QString pagina = c.demoDir + "/" + c.numbered("cce-preview-page1");
    walk.then("preview the letter", [lista] {
        later([lista] { click(lista(), "B_Filtro"); });
        return true;
    });
    walk.then("the letter's PDF, its first page as a picture", [&c, pagina] {
        // Returns false until the module has handed over a file through the URL handler.
        if (servicos()->abertos.arquivos.isEmpty()) return false;
        const QString pdf = servicos()->abertos.arquivos.last();
        QProcess png;
        png.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, pagina});
        // The picture is optional: if pdftoppm is absent, fails or takes over 30 seconds, no
        // picture is recorded and the step still succeeds.
        if (png.waitForFinished(30000) && png.exitCode() == 0) c.addShot(pagina + ".png");
        std::printf("Correction letter previewed from %s\n", qPrintable(pdf));
        return true;
    });
    walk.then("close the list (Sair)", [lista] {
        later([lista] { click(lista(), "B_Sair"); });
        return true;
    });
    walk.then("back on the invoice list", [lista] { return lista() == nullptr && Context::list(); });
    c.check([&conn] {
        auto s = servicos();
        // One row must carry the protocol, the XML and the mail date together; a letter that was
        // registered but not mailed does not count.
        const double n = erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :1 "
                                           "AND NUMERO_PROTOCOLO IS NOT NULL AND XML IS NOT NULL AND DATA_ULTIMO_EMAIL IS NOT NULL",
                                     {platform::data::Value(s ? s->idNota : 0)}).toDouble();
        if (n < 1) std::printf("No correction letter registered, stored and mailed for the NF-e.\n");
        return n >= 1;
    });
}

// Depends on what earlier walks left: the services started by cceWalk, its letter, and the
// cancellation registered with the same authority.
void eventsWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    escolheNota(c);
    auto consulta = [] { return window("F_Consultar_Eventos_NFe"); };
    walk.then("press \"Eventos\"", [] {
        // The component asks the authority that registered the letter.
        if (servicos()) servicos()->aponta();
        later([] { click(Context::list(), "btnEventos"); });
        return true;
    });
    walk.then("the event query shows", [consulta] { return consulta() != nullptr; });
    walk.then("ask the authority (Localizar)", [consulta] {
        later([consulta] { click(consulta(), "B_Imprime"); });
        return true;
    });
    // The same authority registered the letter and, in the cancellation walk, the cancellation.
    walk.then("the letter and the cancellation are among the events", [&conn] {
        // Counts kinds, not events: two letters and no cancellation give 1 and the step returns
        // false, while two letters and a cancellation give 2.
        return erp::scalar(conn, "SELECT COUNT(DISTINCT TIPO) FROM NORVA_NFE.NOTA_FISCAL_EVENTOS WHERE ID_NOTA_FISCAL = :1 "
                                 "AND TIPO IN ('Carta de Correção', 'Cancelamento')",
                           {platform::data::Value(servicos() ? servicos()->idNota : 0)}).toDouble() == 2;
    });
    c.shot("events");
    walk.then("close the event query (Sair)", [consulta] {
        later([consulta] { click(consulta(), "B_Visualiza"); });
        return true;
    });
    walk.then("back on the invoice list; the services stopped", [consulta] {
        if (consulta() != nullptr) return false;
        if (servicos()) {
            // The count is taken before termina, which destroys the mail server together with its
            // messages.
            std::printf("Mails the demo's mail server received: %zu\n", servicos()->smtp ? servicos()->smtp->mensagens().size() : 0);
            servicos()->termina();
        }
        return true;
    });
}

}  // namespace host::walk

#include "CceWalk.moc"
