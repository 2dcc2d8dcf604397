// The invoice list's e-document button on an invoice with the company's own authorised NF-e:
// the in-process manager opens on the NF-e tab, "Preview" opens the note's DANFE, "Envia"
// refuses the note with its warning (a shot of the box), and Esc closes it back to the list.
// Then the list's company combo shows company 3, which works through the document-manager
// server: its note's e-document button gives the server form, logged in, whose status panel is
// refreshed and whose mode is changed.

#include "walk/Walks.h"

#include "erp/Erp.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QEvent>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The module's own forms are reached by their names: the module is a library of its own.
QWidget* servidorAberto() { return window("F_eDoc"); }

// Company 3 works through the document-manager server (a fake started here): the list's company
// combo shows its invoices, and the e-document button on its own authorised NF-e gives the
// server form, logged into the server. There the service status is refreshed and the mode
// changed to FS-DA, confirmed; the server takes the change and the panel follows.
void managerListaEmpresa(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    auto servidor = std::make_shared<std::unique_ptr<fakes::manager::FakeManagerServer>>();
    // The user picks a company in the list's combo by its caption, "(NN) name".
    const auto escolheEmpresa = [](int empresa) {
        auto* combo = child<QComboBox>(Context::list(), "Combo_Empresa");
        if (!combo) return false;
        const QRegularExpression codigo(QStringLiteral("^\\(\\s*0?%1\\)").arg(empresa));
        for (int i = 0; i < combo->count(); ++i)
            if (codigo.match(combo->itemText(i)).hasMatch()) {
                combo->setCurrentIndex(i);
                emit combo->activated(i);
                click(Context::list(), "b_executa");
                return true;
            }
        return false;
    };
    walk.then("company 3 works through the document-manager server", [&conn, servidor] {
        QString cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").toString();
        cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QString senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
        *servidor = std::make_unique<fakes::manager::FakeManagerServer>(
            fakes::manager::Login{cnpj, QStringLiteral("DEMO"), QStringLiteral("norva"), senha});
        erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
                        "EDOC_GRUPO = 'DEMO', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
                        "WHERE CODIGO_EMPRESA = 3",
                  {Value((*servidor)->porta()), Value(senha)});
        return true;
    });
    walk.then("choose company 3 in the list's company combo and list its invoices", [escolheEmpresa] { return escolheEmpresa(3); });
    c.shot("list-company-3");
    c.chooseInvoice("choose company 3's invoice with its own authorised NF-e", [&conn](double n) {
        return erp::scalar(conn,
                           "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA NE "
                           "JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL "
                           "WHERE N.EMITENTE = 0 AND N.SITUACAO = 'A' AND NE.CODIGO_EMPRESA = 3 AND NE.NOTA_ENTRADA = :1",
                           {Value(n)})
                   .toDouble() > 0;
    });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = Context::list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
    walk.then("the factory gives the document-server form, logged into the server", [servidor] {
        QWidget* m = servidorAberto();
        if (!m || !*servidor) return false;
        QWidget* falha = child(m, "pnlStatusComunicacaoManager");
        bool configuracao = false;
        for (const auto& r : (*servidor)->requisicoes())
            configuracao = configuracao || r.alvo == "/ManagerAPIWeb/nfe/modo?getconfig";
        return configuracao && falha && !falha->isVisible();
    });
    c.shot("manager-server-from-list");
    walk.then("refresh the NF-e service status (Atualiza)", [] {
        auto* b = child<QPushButton>(servidorAberto(), "btnAtualizaStatus");
        if (!b || !b->isEnabled()) return false;
        later([b] { b->click(); });
        return true;
    });
    walk.then("the panel shows the server's status", [servidor] {
        auto* sefaz = child<QLabel>(servidorAberto(), "lblSefaz");
        if (!sefaz || sefaz->text().isEmpty()) return false;
        for (const auto& r : (*servidor)->requisicoes())
            if (r.caminho == "/ManagerAPIWeb/nfe/status") return true;
        return false;
    });
    walk.then("pick FS-DA in the mode combo, confirming", [&walk] {
        auto* combo = child<QComboBox>(servidorAberto(), "comboModo");
        if (!combo || combo->count() < 2) return false;
        walk.yesToNext();
        later([combo] {
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        });
        return true;
    });
    walk.then("the server takes FS-DA and the panel asks for the contingency reason", [servidor] {
        QWidget* m = servidorAberto();
        auto* combo = child<QComboBox>(m, "comboModo");
        auto* motivo = child<QGroupBox>(m, "GroupBoxMotivoContingencia");
        auto* sefaz = child<QLabel>(m, "lblSefaz");
        if (!combo || !motivo || !sefaz || QApplication::activeModalWidget() != m) return false;
        if ((*servidor)->modoFamilia(QStringLiteral("nfe")) != QLatin1String("FSDA")) return false;
        std::printf("Company 3's manager from the list: mode %s, SEFAZ \"%s\"\n", qPrintable(combo->currentText()),
                    qPrintable(sefaz->text()));
        return combo->currentIndex() == 1 && motivo->isVisible();
    });
    c.shot("manager-server-status-mode");
    walk.then("close the server form (Esc)", [] {
        later([] {
            if (QWidget* m = servidorAberto()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list: company 1 listed again", [servidor, escolheEmpresa] {
        if (servidorAberto() || !Context::list()) return false;
        servidor->reset();
        return escolheEmpresa(1);
    });
}

}  // namespace

void edocWalk(Context& c) {
    Walk& walk = c.walk;
    c.listFrom(QDate::currentDate().addDays(-90));
    c.openEdocManager();
    auto manager = &Context::manager;
    walk.then("the e-document manager shows on the NF-e tab", [manager] {
        QWidget* m = manager();
        auto* pages = child<QTabWidget>(m, "PageControl1");
        return m && pages && pages->currentWidget() == child(m, "TabSheetNFe");
    });
    c.shot("edoc-manager");
    // The preview opens the note's DANFE: the walk keeps the file instead of a viewer.
    auto opened = std::make_shared<qsizetype>(0);
    walk.then("preview: the DANFE is opened and the progress says so", [manager, opened] {
        *opened = openedFiles().size();
        click(manager(), "btnPreview");
        return true;
    });
    walk.then("the preview's progress line and file", [manager, opened] {
        auto* box = child<QTextEdit>(manager(), "RichProgresso");
        if (!box || openedFiles().size() <= *opened) return false;
        const QString text = box->toPlainText().trimmed();
        std::printf("E-document manager progress: %s\n", qPrintable(text));
        return text.contains(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."));
    });
    c.shot("edoc-progress");
    // The walk answers every message box as soon as it polls: the refusal is taken the moment
    // its box shows, before that.
    auto refused = std::make_shared<QString>();
    const QString shotFile = QDir(c.demoDir).filePath(c.numbered("edoc-send-refused") + ".png");
    walk.then("send the authorised note: the selection check refuses it", [manager, refused, shotFile, &c] {
        later([manager, refused, shotFile, &c] {
            BoxShot shot(refused, shotFile, c);
            click(manager(), "btnEnvia");
        });
        return true;
    });
    walk.then("the warning of the send was shown", [refused] {
        if (refused->isEmpty()) return false;
        std::printf("E-document manager send refused: %s\n", qPrintable(refused->simplified()));
        return refused->startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!"));
    });
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list", [manager] { return manager() == nullptr && window("F_NotasEntrada") != nullptr; });
    managerListaEmpresa(c);
}

}  // namespace host::walk
