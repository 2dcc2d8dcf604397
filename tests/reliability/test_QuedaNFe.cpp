// The NF-e send stopped at each of its steps: before each commit, when a request reaches
// the authority (lost on the way) and once the authority answered (the reply lost with the
// process). After each stop no note is authorised here that the authority does not know,
// and the clerk's next run (Resolve on the notes in processing, Envia on those in typing)
// authorises every note with the batch sent to the authority once.

#include "AmbienteNFe.h"

#include "U_eDoc_Nativo.h"

#include <gtest/gtest.h>

#include <atomic>

namespace reliab {

namespace {

const std::vector<int> kNotas = {996001, 996002};

// The clerk presses "Envia" on the notes.
const RegistraModo kEnvia("nfe-envia", [](const Contexto& c) {
    GerenteNFe g(c);
    g.gerencia(idsDe(c.argumentos), [&](edoc_manager::TF_eDoc_Nativo& f) {
        armaParada(c.parada);
        f.enviarNFeFacade(f.Q_NFeSelecionada);
    });
    return 0;
});

// The next run: "Resolve" on the notes left in processing, then "Envia" on those in typing.
const RegistraModo kRetoma("nfe-retoma", [](const Contexto& c) {
    GerenteNFe g(c);
    const std::vector<int> ids = idsDe(c.argumentos);
    g.gerencia(g.naSituacao(ids, "P"), [](edoc_manager::TF_eDoc_Nativo& f) {
        f.Q_NFeSelecionada.First();
        f.resolverNFeFacade(f.Q_NFeSelecionada);
    });
    g.gerencia(g.naSituacao(ids, "D"), [](edoc_manager::TF_eDoc_Nativo& f) { f.enviarNFeFacade(f.Q_NFeSelecionada); });
    return 0;
});

class QuedaNFe : public ::testing::Test {
protected:
    QuedaNFe() : amb(kNotas) {}

    // Runs the send stopped as `para` says, checks what the stop left, resumes and checks
    // the end. False once the send ran to its end without meeting the stop.
    bool rodada(const QString& caso, int commit, const std::function<void()>& armaRede = {})
    {
        SCOPED_TRACE(caso.toStdString());
        amb.reinicia();
        if (armaRede) armaRede();
        pid = 0;
        const long p = inicia(QStringLiteral("nfe-envia"), amb.pasta(), commit, argumentosDe(kNotas));
        pid = p;
        const Fim queda = espera(p, amb.pasta());
        amb.sefaz().setAoReceber({});
        if (!queda.morto) {
            EXPECT_EQ(queda.codigo, 0) << queda.saida.toStdString();
            // Unstopped, the send itself authorises both notes, each sent once.
            for (int id : kNotas) {
                const AmbienteNFe::Nota n = amb.nota(id);
                EXPECT_EQ(n.situacao, "A") << id << "\n" << queda.saida.toStdString();
                EXPECT_EQ(amb.envios(n.chave), 1) << id;
            }
            EXPECT_EQ(amb.autorizadasDesconhecidas(kNotas), "");
            return false;
        }
        EXPECT_EQ(amb.autorizadasDesconhecidas(kNotas), "") << queda.saida.toStdString();
        const Fim retomada = executa(QStringLiteral("nfe-retoma"), amb.pasta(), 0, argumentosDe(kNotas));
        EXPECT_EQ(retomada.codigo, 0) << retomada.saida.toStdString();
        for (int id : kNotas) {
            const AmbienteNFe::Nota n = amb.nota(id);
            EXPECT_EQ(n.situacao, "A") << id << "\n--- parada:\n"
                                       << queda.saida.toStdString() << "\n--- retomada:\n"
                                       << retomada.saida.toStdString();
            EXPECT_EQ(amb.envios(n.chave), 1) << id << " enviada mais de uma vez ou nunca\n" << retomada.saida.toStdString();
        }
        EXPECT_EQ(amb.autorizadasDesconhecidas(kNotas), "") << retomada.saida.toStdString();
        return true;
    }

    // Kills the child at the n-th request the authority gets: on arrival (never read) or
    // once processed, its reply not yet gone.
    std::function<void()> naRequisicao(int n, bool respondido)
    {
        return [this, n, respondido] {
            contador = 0;
            amb.sefaz().setAoReceber([this, n, respondido](const QString&, bool jaRespondido) {
                if (jaRespondido != respondido || ++contador != n) return false;
                mata(pid.load());
                return !respondido;
            });
        };
    }

    AmbienteNFe amb;
    std::atomic<long> pid{0};
    std::atomic<int> contador{0};
};

TEST_F(QuedaNFe, StoppedBeforeAnyCommitTheNextRunFinishesTheBatchSendingEachNoteOnce)
{
    ASSERT_TRUE(amb.pronto());
    int paradas = 0;
    for (int k = 1; k < 200 && rodada(QStringLiteral("commit %1").arg(k), k); ++k) ++paradas;
    // The send writes: each note in processing, its receipt, its authorisation.
    EXPECT_GE(paradas, 6);
}

TEST_F(QuedaNFe, StoppedAtAnyExchangeWithTheAuthorityTheNextRunFinishesTheBatchSendingEachNoteOnce)
{
    ASSERT_TRUE(amb.pronto());
    for (const bool respondido : {false, true}) {
        int paradas = 0;
        for (int n = 1; n < 50; ++n) {
            const QString caso = QStringLiteral("requisição %1 %2").arg(n).arg(respondido ? "respondida" : "perdida");
            if (!rodada(caso, 0, naRequisicao(n, respondido))) break;
            ++paradas;
        }
        // At least the batch and its receipt query.
        EXPECT_GE(paradas, 2) << respondido;
    }
}

}  // namespace

}  // namespace reliab
