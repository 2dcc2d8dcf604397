// Two clerks press "Envia" on the same notes at the same moment, each in a process of its own
// on the one database: both past the check of what they ticked, neither has written yet.
// The authority gets each note once, every note ends authorised, the clerk who lost each
// note is told it is already being sent, and neither waits on the other for good.

#include "AmbienteNFe.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "platform/data/Errors.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace reliab {

namespace {

const std::vector<int> kNotas = {996001, 996002};

const RegistraModo kEnviaJunto("nfe-envia-junto", [](const Contexto& c) {
    GerenteNFe g(c);
    g.gerencia(idsDe(c.argumentos), [&](edoc_manager::TF_eDoc_Nativo& f) {
        armaBarreira(c.pasta);
        f.enviarNFeFacade(f.Q_NFeSelecionada);
    });
    return 0;
});

TEST(DoisAtendentesNFe, TheSameNotesSentFromTwoProcessesAtOnceReachTheAuthorityOnceAndTheSecondClerkIsTold)
{
    AmbienteNFe amb(kNotas);
    ASSERT_TRUE(amb.pronto());
    amb.reinicia();
    Barreira barreira(amb.pasta());
    const long a = inicia(QStringLiteral("nfe-envia-junto"), amb.pasta(), 0, argumentosDe(kNotas));
    const long b = inicia(QStringLiteral("nfe-envia-junto"), amb.pasta(), 0, argumentosDe(kNotas));
    const bool encontraram = barreira.espera(2, {a, b});
    barreira.libera(2);
    const Fim fa = espera(a, amb.pasta());
    const Fim fb = espera(b, amb.pasta());
    ASSERT_TRUE(encontraram) << fa.saida.toStdString() << "\n---\n" << fb.saida.toStdString();
    const std::string saidas = (fa.saida + "\n--- segundo:\n" + fb.saida).toStdString();
    EXPECT_EQ(fa.codigo, 0) << saidas;
    EXPECT_EQ(fb.codigo, 0) << saidas;
    for (int id : kNotas) {
        const AmbienteNFe::Nota n = amb.nota(id);
        EXPECT_EQ(n.situacao, "A") << id << "\n" << saidas;
        EXPECT_EQ(amb.envios(n.chave), 1) << id << "\n" << saidas;
    }
    EXPECT_EQ(amb.autorizadasDesconhecidas(kNotas), "");
    // Whoever lost a note was told so, in the progress.
    const QString ambas = fa.saida + fb.saida;
    EXPECT_TRUE(ambas.contains(QStringLiteral("já está sendo enviada"))) << saidas;
}

// What a clerk ticks goes into the IN lists of his own session: two sessions on the one file
// filling and clearing the same key never see each other's rows.
TEST(DoisAtendentesNFe, EachSessionOnTheSharedFileKeepsItsOwnInLists)
{
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("norva.db")).toStdString();
    auto a = erp::openDatabase(arquivo);
    auto b = erp::openDatabase(arquivo);
    const auto marca = [](platform::data::Connection& c, const std::vector<int>& ids) {
        erp::exec(c, "DELETE NORVA.CLAUSULA_IN WHERE CHAVE = 1");
        for (int id : ids) erp::exec(c, "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :1)", {erp::Value(id)});
    };
    const auto lista = [](platform::data::Connection& c) {
        std::vector<int> out;
        auto st = c.prepare("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO");
        st->execute();
        while (st->fetch()) out.push_back(int(st->value(0).toDouble()));
        return out;
    };
    marca(*a, {996001});
    marca(*b, {996002, 996003});
    EXPECT_EQ(lista(*a), std::vector<int>{996001});
    EXPECT_EQ(lista(*b), (std::vector<int>{996002, 996003}));
    // The second clerk's next action clears his key: the first's ticks stay.
    erp::exec(*b, "DELETE NORVA.CLAUSULA_IN WHERE CHAVE = 1");
    EXPECT_EQ(lista(*a), std::vector<int>{996001});
    EXPECT_TRUE(lista(*b).empty());
}

// A clerk's list not read to its end (a grid showing its first rows) never holds up another
// clerk's save: readers and writers of the one file do not wait on each other.
TEST(DoisAtendentesNFe, AListLeftOpenByOneClerkNeverHoldsUpAnotherClerksSave)
{
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("norva.db")).toStdString();
    // Short, so that a save held up fails at once instead of waiting its turn.
    platform::data::sqlite::setBusyTimeout(100);
    struct Restaura {
        ~Restaura() { platform::data::sqlite::setBusyTimeout(5000); }
    } restaura;
    auto lendo = erp::openDatabase(arquivo);
    auto gravando = erp::openDatabase(arquivo);
    const auto grava = [&](int id) {
        erp::exec(*gravando, "INSERT INTO NORVA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, RESULTADO) VALUES (:1, 'Sucesso')",
                  {erp::Value(id)});
    };
    for (int id : {1, 2, 3}) grava(id);
    auto lista = lendo->prepare("SELECT ID_HISTORICO_PLUGBOLETO FROM NORVA_FIN.HISTORICO_PLUGBOLETO ORDER BY 1");
    lista->execute();
    ASSERT_TRUE(lista->fetch());
    EXPECT_NO_THROW(grava(4));
    // The open list goes on reading what it began with.
    int lidas = 1;
    while (lista->fetch()) ++lidas;
    EXPECT_EQ(lidas, 3);
}

// A clerk's transaction that read holds its turn to write from its start: another clerk's
// save meanwhile waits its turn, up to the setting, and is then refused, never the first
// clerk's write, which reads what it wrote over.
TEST(DoisAtendentesNFe, ATransactionThatReadKeepsItsTurnToWriteAndTheOtherClerkWaitsOnlyTheSetting)
{
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("norva.db")).toStdString();
    platform::data::sqlite::setBusyTimeout(100);
    struct Restaura {
        ~Restaura() { platform::data::sqlite::setBusyTimeout(5000); }
    } restaura;
    auto primeiro = erp::openDatabase(arquivo);
    auto segundo = erp::openDatabase(arquivo);
    const auto grava = [](platform::data::Connection& c, int id) {
        erp::exec(c, "INSERT INTO NORVA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, RESULTADO) VALUES (:1, 'Sucesso')",
                  {erp::Value(id)});
    };
    const auto conta = [](platform::data::Connection& c) {
        return int(erp::scalar(c, "SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_PLUGBOLETO").toDouble());
    };
    grava(*segundo, 1);
    primeiro->begin();
    ASSERT_EQ(conta(*primeiro), 1);
    EXPECT_THROW(grava(*segundo, 2), platform::data::DatabaseError);
    EXPECT_NO_THROW(grava(*primeiro, 3));
    primeiro->commit();
    EXPECT_NO_THROW(grava(*segundo, 2));
    EXPECT_EQ(conta(*segundo), 3);
}

// Keys drawn by two sessions of the one file, in turn, are never the same: each draws the
// next of what the file has handed out, not of what it saw when it opened.
TEST(DoisAtendentesNFe, TwoSessionsOnTheFileNeverDrawTheSameKey)
{
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("norva.db")).toStdString();
    auto a = erp::openDatabase(arquivo);
    auto b = erp::openDatabase(arquivo);
    const auto proxima = [](platform::data::Connection& c) {
        return erp::scalar(c, "SELECT NORVA_FIN.SQ_HISTORICO_PLUGBOLETO.NEXTVAL FROM DUAL").toDouble();
    };
    std::set<double> chaves;
    for (auto* c : {a.get(), b.get(), a.get(), b.get(), b.get(), a.get()}) chaves.insert(proxima(*c));
    EXPECT_EQ(chaves.size(), 6u);
}

// A session still reading (a list open) draws a key and writes with it: the key is drawn on
// its own handle, so what it reads stays current and the write goes through.
TEST(DoisAtendentesNFe, ASessionWithAListOpenDrawsAKeyAndWritesWithIt)
{
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("norva.db")).toStdString();
    auto c = erp::openDatabase(arquivo);
    const auto grava = [&](double id) {
        erp::exec(*c, "INSERT INTO NORVA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, RESULTADO) VALUES (:1, 'Sucesso')",
                  {erp::Value(id)});
    };
    grava(-1);
    grava(-2);
    auto lista = c->prepare("SELECT ID_HISTORICO_PLUGBOLETO FROM NORVA_FIN.HISTORICO_PLUGBOLETO ORDER BY 1");
    lista->execute();
    ASSERT_TRUE(lista->fetch());
    const double chave = erp::scalar(*c, "SELECT NORVA_FIN.SQ_HISTORICO_PLUGBOLETO.NEXTVAL FROM DUAL").toDouble();
    EXPECT_NO_THROW(grava(chave));
}

}  // namespace

}  // namespace reliab
