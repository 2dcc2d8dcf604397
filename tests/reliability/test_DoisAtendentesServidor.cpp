// Two clerks of a company that sends its NF-e through the document-manager server press
// "Envia" on the same notes at the same moment, each in a process of its own on the one
// database: both past the check of what they ticked, neither has written yet. The server
// gets each note in one lot only, every note ends authorised, and the clerk who lost a note
// is told it is already being sent.

#include "Processo.h"

#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"
#include "edoc_control/U_ControleTipoDocumento.h"
#include "erp/Erp.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/manager/FakeManagerServer.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/SeedTemplate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

#include <gtest/gtest.h>

namespace reliab {

namespace {

// The parent passes these ids to both children as arguments, so the two processes contend for
// exactly the same notes.
const std::vector<int> kNotas = {996001, 996002};

std::vector<int> ids(const QStringList& argumentos)
{
    std::vector<int> v;
    for (const QString& a : argumentos) v.push_back(a.toInt());
    return v;
}

// The child: the server form of company 1 on the database file, the notes ticked, "Envia"
// from the meeting point on.
const RegistraModo kEnviaJuntoServidor("servidor-envia-junto", [](const Contexto& c) {
    platform::data::sqlite::setBusyTimeout(3000);
    auto conn = erp::openDatabase(arquivoBanco(c.pasta).toStdString());
    platform::data::Database db{"Data_Base"};
    // The handle is lent by raw pointer: `conn` still owns it and, declared before `db`, outlives
    // it.
    db.AdoptHandle(conn.get());
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope(dialogs);
    edoc_control::DefinePastaProgramaHospedeiro(c.pasta);
    platform::ui::application().OnException = [](const std::exception& e) { std::printf("erro: %s\n", e.what()); };
    edoc_manager::InstalaGerenciadorNativo();
    edoc_manager::InstalaGerenciadorServidor();
    const std::vector<int> notas = ids(c.argumentos);
    // Becomes 0 only on the last line of the modal handler, so a form that never opened, or a
    // handler cut short, ends the child with 1. The wrong kind of form gives 2.
    int codigo = 1;
    {
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        auto* form = dynamic_cast<edoc_manager::TF_eDoc*>(g.get());
        if (!form) return 2;
        // Registered before `gerenciarNFe`, because the handler runs while that call has the form
        // open.
        dialogs.OnModal("F_eDoc", [&](platform::ui::Form&) {
            U_NORVA::LimpaClausulaIn(1);
            for (int id : notas) U_NORVA::InsereClausulaIn(1, double(id));
            // Reopened so that the selection is read again with the ids just put under key 1; only
            // the first note was given to `gerenciarNFe`.
            form->Q_NFeSelecionada.Close();
            form->Q_NFeSelecionada.Open();
            // Stands after the selection is loaded and before the send, so neither process can
            // change a note before the other has picked it.
            armaBarreira(c.pasta);
            form->enviarNFeFacade(form->Q_NFeSelecionada);
            for (const QString& l : form->RichProgresso->Lines()) std::printf("progresso: %s\n", qPrintable(l));
            codigo = 0;
        });
        g->gerenciarNFe(notas.front());
    }
    for (const QString& t : dialogs.Texts()) std::printf("diálogo: %s\n", qPrintable(t));
    std::fflush(stdout);
    edoc_control::InstalaFabricasEdoc({});
    return codigo;
});

TEST(DoisAtendentesServidor, TheSameNotesSentThroughTheServerFromTwoProcessesAtOnceGoInOneLotEachAndTheSecondClerkIsTold)
{
    QTemporaryDir base;
    const QString pasta = base.filePath(QStringLiteral("rodada"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    // Drawn afresh each run; the same value goes to the fake server and to the company's
    // parameters, which must agree for the children to log in.
    const QString senha = QStringLiteral("S3nh@-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto conn = erp::openDatabase(arquivoBanco(pasta).toStdString());
    erp::SeedOptions o;
    o.invoices = 30;
    o.today = QDate(2025, 3, 14);
    testsupport::seedDemo(*conn, o);
    for (int id : kNotas) erp::seedTx2VendaSimples(*conn, id);
    QString cnpj = erp::scalar(*conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    // Leaves digits only: 12.345.678/0001-90 would become 12345678000190.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    fakes::manager::FakeManagerServer servidor({cnpj, QStringLiteral("GRUPO 1"), QStringLiteral("norva"), senha});
    // The children see none of the parent's memory, so the server's port and credentials reach
    // them through the database file.
    erp::exec(*conn,
              "UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, "
              "EDOC_GRUPO = 'GRUPO 1', EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|' "
              "WHERE CODIGO_EMPRESA = 1",
              {erp::Value(servidor.porta()), erp::Value(senha)});
    // `c` is joined into the SQL text, so pass only literal column names. The lambda holds `conn`
    // by reference: it follows the reopened connection later, but must not be called while `conn`
    // is reset.
    const auto coluna = [&](int id, const char* c) {
        return erp::scalar(*conn, "SELECT " + std::string(c) + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {erp::Value(id)})
            .toString()
            .trimmed();
    };
    // The server authorises each note it is sent.
    for (int id : kNotas)
        servidor.documento(coluna(id, "CHAVE_ACESSO"),
                           QStringList{QStringLiteral("135250000%1").arg(id), coluna(id, "CHAVE_ACESSO"), "100",
                                       "Autorizado o uso da NF-e", "AUTORIZADA", "S", "", "", "14/03/2025 10:00:00",
                                       coluna(id, "NUMERO_DOCUMENTO"), "1", ""}
                               .join('|'));
    // The parent lets go of the file before the children start, so that only the two of them
    // compete for it.
    conn.reset();

    QStringList argumentos;
    for (int id : kNotas) argumentos << QString::number(id);
    Barreira barreira(pasta);
    const long a = inicia(QStringLiteral("servidor-envia-junto"), pasta, 0, argumentos);
    const long b = inicia(QStringLiteral("servidor-envia-junto"), pasta, 0, argumentos);
    // Kept and asserted only after both children were released and have ended, so a missed meeting
    // leaves no process waiting and the failure can show their output.
    const bool encontraram = barreira.espera(2, {a, b});
    barreira.libera(2);
    const Fim fa = espera(a, pasta);
    const Fim fb = espera(b, pasta);
    const std::string saidas = (fa.saida + "\n--- segundo:\n" + fb.saida).toStdString();
    ASSERT_TRUE(encontraram) << saidas;
    EXPECT_EQ(fa.codigo, 0) << saidas;
    EXPECT_EQ(fb.codigo, 0) << saidas;

    conn = erp::openDatabase(arquivoBanco(pasta).toStdString());
    for (int id : kNotas) {
        const QString chave = coluna(id, "CHAVE_ACESSO");
        int lotes = 0;
        // Counts the lots that carry this note's key. One lot with both notes passes, and so do
        // two lots with one note each; the same note in two lots gives 2 and fails.
        for (const QString& numero : servidor.lotesRecebidos()) lotes += servidor.lote(numero).contains(chave) ? 1 : 0;
        EXPECT_EQ(lotes, 1) << id << "\n" << saidas;
        EXPECT_EQ(coluna(id, "SITUACAO"), "A") << id << "\n" << saidas;
        EXPECT_EQ(coluna(id, "NUMERO_PROTOCOLO"), QStringLiteral("135250000%1").arg(id)) << id;
    }
    // Either process may lose a note, so the refusal is looked for in both outputs together.
    EXPECT_TRUE((fa.saida + fb.saida).contains(QStringLiteral("já está sendo enviada por outro usuário"))) << saidas;
}

}  // namespace

}  // namespace reliab
