// The boletos of an account that registers them with the outside registration service: the
// two accounts of romaneio 503's titles are switched to the service, and "Documentos" on the
// authorised note has the titles registered at the demo's service (a fake on loopback TLS),
// printed by it and the PDFs it returns stored; the first one is opened. The accounts are
// switched back afterwards.

#include "walk/Walks.h"

#include "fakes/plugboleto/FakePlugBoleto.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "erp/seed/SeedBoletos.h"
#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The fake service is built with this pair, and the module receives the same two values through
// the environment, so both sides hold the same credentials. Change them here and nowhere else.
constexpr const char* kCnpjSh = "11222333000181";
constexpr const char* kTokenSh = "d3m0d3m0d3m0d3m0d3m0d3m0d3m0d3m0";
// The settings this walk puts in the process environment. Frees goes through this list to remove
// them again, so a setting added with qputenv below has to be added here too, or it stays set for
// whatever runs later in the same process.
const char* const kAjustes[] = {"NORVA_PLUGBOLETO_API_PRODUCAO",        "NORVA_PLUGBOLETO_API_HOMOLOGACAO",
                                "NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO",  "NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO",
                                "NORVA_PLUGBOLETO_CNPJ_SH",             "NORVA_PLUGBOLETO_TOKEN_SH",
                                "NORVA_PLUGBOLETO_CA_BUNDLE",           "NORVA_PLUGBOLETO_PAUSA_INCLUSAO",
                                "NORVA_PLUGBOLETO_PAUSA_IMPRESSAO"};

}  // namespace

// Needs the note already authorised, the state a successful boletoWalk leaves behind. The
// preparation comes first, then the steps are handed to walk.then and carried out by walk.run, and
// the database is compared with the service's own record afterwards. False means a message on
// stderr or a walk that did not finish.
bool boletoRegistroWalk(Context& c) {
    using edoc_manager::TF_eDoc_Nativo;
    platform::data::Database db("Data_Base");
    db.AdoptHandle(&c.conn);
    erp::setSessionValue(c.conn, "EMPRESA", Value(1.0));
    platform::data::Connection& conn = c.conn;
    // One condition for both statements below, so the rows deleted and the titles reset cannot
    // drift apart.
    const std::string titulos = "SEQUENCIAL_TITULO_RECEBER IN (" + std::to_string(erp::kBoletoTitulo237) + ", " +
                                std::to_string(erp::kBoletoTitulo104) + ")";
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1 AND SITUACAO = 'A'",
                    {Value(erp::kBoletoNota)}).toDouble() == 0) {
        std::fprintf(stderr, "Romaneio 503's note is not authorised: the registration walk needs the boleto walk first.\n");
        return false;
    }
    // Stored boletos and integration ids of an earlier run go first, so what the final check reads
    // was written by this run.
    erp::exec(conn, "DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE " + titulos);
    erp::exec(conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL WHERE " + titulos);
    // A filled ID_CONTA_PLUGBOLETO is what switches an account to the service. The account's own
    // key serves as the value; Frees puts NULL back.
    erp::exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = SEQUENCIAL_CONTA_CORRENTE "
                    "WHERE SEQUENCIAL_CONTA_CORRENTE IN (101, 102)");
    // The list of opened files may already hold entries from earlier walks, so success is judged
    // by its growth from this count.
    const int abertosAntes = int(openedFiles().size());

    // The service's certificate, and the authority the module trusts for it.
    const erp::ParPem ac = erp::criaAutoridadeTeste(QStringLiteral("Autoridade de teste do registro de boletos"));
    const erp::ParPem servidor = erp::emiteCertificadoTeste(ac, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    const QString bundle = QDir(c.demoDir).filePath(QStringLiteral("plugboleto-ca.pem"));
    QFile f(bundle);
    // A short write counts as a failure as well: the bytes written must equal the certificate's
    // size.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ac.certificado) != ac.certificado.size()) {
        std::fprintf(stderr, "Cannot write %s.\n", qPrintable(bundle));
        return false;
    }
    // Closing flushes QFile's buffer; the module gets just the path and must find the whole
    // certificate there.
    f.close();
    const fakes::rest::CertificadoServidor tls{servidor.certificado, servidor.chave};
    // The service is given a pointer to tls, which is declared before it and so destroyed after
    // it. The service in turn is declared before Frees, so it is still there while the form is
    // freed.
    auto servico = std::make_shared<fakes::plugboleto::FakePlugBoleto>(kCnpjSh, kTokenSh, &tls);
    // The settings an administrator gives the module: both environments at the demo's service.
    for (const char* a : {"NORVA_PLUGBOLETO_API_PRODUCAO", "NORVA_PLUGBOLETO_API_HOMOLOGACAO", "NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO",
                          "NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO"})
        qputenv(a, servico->url().toUtf8());
    qputenv("NORVA_PLUGBOLETO_CNPJ_SH", kCnpjSh);
    qputenv("NORVA_PLUGBOLETO_TOKEN_SH", kTokenSh);
    qputenv("NORVA_PLUGBOLETO_CA_BUNDLE", QFile::encodeName(bundle));
    qputenv("NORVA_PLUGBOLETO_PAUSA_INCLUSAO", "10");
    qputenv("NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "10");

    // By now the settings are all in the environment, so the form and the parameters loaded next
    // find the demo's service whenever they look.
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    edoc_control::CarregarParametrosEdoc(1);
    struct Frees {
        TF_eDoc_Nativo* f;
        platform::data::Database& db;
        platform::data::Connection& conn;
        // Runs on every return from here on, failed steps included. The form goes first, while the
        // database still has its connection, and the handle is released last.
        ~Frees() {
            f->Free();
            erp::exec(conn, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = NULL WHERE SEQUENCIAL_CONTA_CORRENTE IN (101, 102)");
            for (const char* a : kAjustes) qunsetenv(a);
            db.ReleaseHandle();
        }
    } frees{manager, db, conn};

    Walk& walk = c.walk;
    // The step just starts the call and reports success; the next step judges whether the manager
    // came up with the note.
    walk.then("open the manager on romaneio 503's authorised note", [manager] {
        later([manager] { manager->gerenciarNFe(erp::kBoletoNota); });
        return true;
    });
    walk.then("the NF-e tab shows the authorised note", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Q_NFe.Active() && !manager->Q_NFe.IsEmpty() &&
               manager->Q_NFe.FieldByName("SITUACAO").AsString().startsWith(QLatin1Char('A'));
    });
    walk.then("\"Documentos\": the titles registered at the service", [manager] {
        later([manager] { manager->btnDocumentos->Click(); });
        return true;
    });
    // Shared with the step below, because the text is still needed for the error message after the
    // manager and its box are gone.
    auto texto = std::make_shared<QString>();
    walk.then("the progress box tells both titles were registered", [manager, texto] {
        auto* box = child<QTextEdit>(manager, "RichProgresso");
        *texto = box ? box->toPlainText() : QString();
        // Two " foi incluído." mean both titles went through. An error text ends the step too, so
        // the walk goes on to close the manager and the check at the end fails with that text
        // printed, instead of waiting for the time limit.
        return texto->count(QStringLiteral(" foi incluído.")) == 2 || texto->contains(QStringLiteral("Ocorreu um erro:"));
    });
    c.shot("boletos-registered");
    walk.then("close the manager (Esc)", [manager] {
        // The window is looked up when the key is to be pressed, so a manager already gone is
        // simply skipped.
        later([manager] {
            if (QWidget* m = window("F_eDoc_Nativo")) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("the manager closes", [] { return window("F_eDoc_Nativo") == nullptr; });
    if (!walk.run(60000)) return false;

    // Taken from the service itself, so the ids stored in the database are checked against what it
    // really registered.
    const QMap<QString, QString> registrados = servico->registrados();
    int iguais = 0;
    for (int titulo : {erp::kBoletoTitulo237, erp::kBoletoTitulo104}) {
        const QString id = erp::scalar(conn, "SELECT ID_INTEGRACAO_PLUGBOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                       {Value(titulo)}).toString();
        const QByteArray pdf = erp::scalar(conn, "SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE "
                                                 "SEQUENCIAL_TITULO_RECEBER = :1", {Value(titulo)}).toBytes();
        // A title counts when its stored id is one the service knows and its stored PDF equals,
        // byte for byte, the one the fake makes for that id. A PDF stored under the other title's
        // id would fail here.
        if (registrados.contains(id) && pdf == fakes::plugboleto::FakePlugBoleto::pdf(id)) ++iguais;
    }
    // The size is tested first, so back() is not called on an empty list.
    const bool aberto = openedFiles().size() > abertosAntes && QFileInfo(openedFiles().back()).fileName().startsWith(QStringLiteral("pb_"));
    if (iguais != 2 || !aberto) {
        std::fprintf(stderr, "The registered boletos were not stored as the service returned them (%d of 2; first %s):\n%s\n", iguais,
                     aberto ? "opened" : "not opened", qPrintable(*texto));
        return false;
    }
    std::printf("Boletos of romaneio 503 registered at the demo service and stored; %s opened\n", qPrintable(openedFiles().back()));
    return true;
}

}  // namespace host::walk
