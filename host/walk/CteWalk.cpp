// "Envia" on a CT-e: the demo's road CT-e in typing, on the manager's CT-e tab, sent to the
// demo's tax authority and authorised; its DACTE previewed from the stored cteProc, the first
// page written as a PNG; then cancelled by its event ("Cancela", the justification typed, the
// progress box's registration as a PNG). Like the boleto walk, the host shows the manager itself before it
// loads the module; the CT-e component is pointed at the authority through the host
// program's cteConfig.ini, taken out again at the end.

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"
#include "walk/ConfigDemo.h"
#include "walk/GerenciadorDemo.h"

#include "edoc_manager/U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedCTe.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "fakes/sefaz/FakeSefazCTe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

QString progresso(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

}  // namespace

bool cteWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    SessaoDemo sessao(c);
    const int abertosAntes = int(openedFiles().size());
    if (erp::scalar(c.conn, "SELECT COUNT(*) FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {Value(erp::kCTeRodoviario)}).toDouble() == 0) {
        std::fprintf(stderr, "The demo database has no road CT-e %d: delete %s/erp-demo.db to seed it anew.\n",
                     erp::kCTeRodoviario, qPrintable(c.demoDir));
        return false;
    }
    // A database walked before: the CT-e is typed again.
    erp::exec(c.conn, "UPDATE NORVA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                      "DATA_AUTORIZACAO = NULL, ARQUIVO_CTE = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
                      "JUSTIFICATIVA_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_CTE = :1",
              {Value(erp::kCTeRodoviario)});
    U_NORVA::LimpaClausulaIn(15);
    U_NORVA::InsereClausulaIn(15, double(erp::kCTeRodoviario));

    auto autoridade = std::make_shared<AutoridadeDemo>();
    ConfigDemo config("cteConfig.ini");
    const fakes::FakeSefaz& sefaz = autoridade->sefaz;
    if (!autoridade->inicia(c.conn, c.demoDir) ||
        !config.escreve(c.demoDir, "CTe",
                        {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"},
                        {"CTeRecepcaoSinc", "CTeConsulta", "CTeStatusServico", "CTeRecepcaoEvento"},
                        [&sefaz](const QString& servico) { return sefaz.urlCTe(servico); }, sefaz.caBundle(), "xml-cte")) {
        std::fprintf(stderr, "The CT-e walk could not start the demo's tax authority.\n");
        return false;
    }
    auto* manager = platform::ui::CreateForm<TF_eDoc_Nativo>(nullptr);
    // Its CT-e component configured for company 1, as the manager factory does.
    edoc_control::CarregarParametrosEdoc(1);
    edoc_control::ConfigurarComponenteCTe(manager->spdCTe());
    GerenciadorDemo frees{manager, autoridade};

    Walk& walk = c.walk;
    walk.then("open the manager's CT-e tab on the road CT-e in typing", [manager] {
        later([manager] { manager->gerenciarCTe(); });
        return true;
    });
    walk.then("the CT-e tab lists CT-e 601 in typing, ticked", [manager] {
        return window("F_eDoc_Nativo") != nullptr && manager->Q_Cte.Active() && !manager->Q_Cte.IsEmpty() &&
               manager->Q_Cte.FieldByName("ID_CTE").AsInteger() == erp::kCTeRodoviario &&
               manager->Q_Cte.FieldByName("SITUACAO").AsString() == "D" && manager->Q_Cte.FieldByName("SEL").AsInteger() == 1;
    });
    walk.then("press \"Envia\"", [manager] {
        later([manager] { manager->btnEnvia->Click(); });
        return true;
    });
    auto texto = std::make_shared<QString>();
    walk.then("the progress box ends in the authorisation", [manager, texto] {
        *texto = progresso(manager);
        return texto->contains(QStringLiteral("Resultado: 100  Autorizado o uso do CT-e")) ||
               texto->contains(QStringLiteral("Averbação do seguro da carga"));
    });
    c.shot("cte-authorised");
    walk.then("preview its DACTE", [manager] {
        later([manager] { manager->btnPreview->Click(); });
        return true;
    });
    walk.then("the DACTE was opened", [abertosAntes] {
        return int(openedFiles().size()) > abertosAntes && QFileInfo(openedFiles().back()).fileName().startsWith("Dactes");
    });
    walk.then("tick the authorised CT-e, press \"Cancela\" and confirm", [manager, &walk] {
        platform::data::Query& q = manager->Q_Cte;
        if (!q.Active() || !q.Locate("ID_CTE", {Value(double(erp::kCTeRodoviario))})) return false;
        if (q.FieldByName("SEL").AsInteger() != 1) {
            q.Edit();
            q.FieldByName("SEL").SetAsInteger(1);
            q.Post();
        }
        walk.yesToNext();
        later([manager] { manager->btnCancela->Click(); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Frete lancado em duplicidade"), true);
        return true;
    });
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    walk.then("the progress box shows the cancellation registered", [manager, texto] {
        if (window("F_eDocNFeCancelamento")) return false;
        *texto = progresso(manager);
        return texto->contains(QStringLiteral("Evento registrado e vinculado a CT-e"));
    });
    c.shot("cte-cancelled");
    fechaGerenciador(walk);
    if (!walk.run(60000)) {
        std::fprintf(stderr, "The CT-e walk stopped; its progress box read:\n%s\n", qPrintable(*texto));
        return false;
    }

    const auto coluna = [&c](const char* nome) {
        return erp::scalar(c.conn, std::string("SELECT ") + nome + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1",
                           {Value(erp::kCTeRodoviario)})
            .toString();
    };
    const QString situacao = coluna("SITUACAO"), protocolo = coluna("NUMERO_PROTOCOLO");
    const QString cancelamento = coluna("NUMERO_PROTOCOLO_CANCELAMENTO");
    if (situacao != QLatin1String("C") || protocolo.isEmpty() || cancelamento.isEmpty() ||
        cancelamento != autoridade->sefaz.cte().cancelamento(erp::chaveCTeDemo(c.conn, erp::kCTeRodoviario - 4000))) {
        std::fprintf(stderr, "The CT-e was not authorised and cancelled (situation %s):\n%s\n", qPrintable(situacao),
                     qPrintable(*texto));
        return false;
    }
    const QString dacte = openedFiles().back();
    if (!primeiraPaginaPng(c, dacte, "cte-dacte-page1", "DACTE")) return false;
    std::printf("CT-e 601 authorised, protocol %s; its DACTE %s; cancelled, protocol %s\n", qPrintable(protocolo),
                qPrintable(dacte), qPrintable(cancelamento));
    return true;
}

}  // namespace host::walk
