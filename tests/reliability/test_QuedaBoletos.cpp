// The boleto registration run ("Documentos" on a note whose titles' accounts register at the
// outside service) stopped at each of its steps: before each commit, when a request reaches
// the service (lost on the way) and once the service answered (the reply lost with the
// process). After each stop no title is linked to a boleto the service does not hold under
// its nosso número; the clerk's next run links and stores every title's boleto, the service
// holding one boleto a title.

#include "AmbienteBoletos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace reliab {

namespace {

class QuedaBoletos : public ::testing::Test {
protected:
    QuedaBoletos()
    {
        // A run that stopped leaves its mark on the title it was registering: the next
        // run takes it over at once.
        qputenv("NORVA_PLUGBOLETO_RESERVA", "0");
    }
    ~QuedaBoletos() override { qunsetenv("NORVA_PLUGBOLETO_RESERVA"); }

    // Every title linked, its boleto stored once, no mark left, one boleto a title at the
    // service under the title's own number.
    void confereFim(const std::string& saida)
    {
        const std::vector<AmbienteBoletos::Titulo> t = amb.titulos();
        std::set<QString> numeros;
        for (const auto& titulo : t) {
            EXPECT_FALSE(titulo.id.isEmpty()) << titulo.seq << " sem boleto no serviço\n" << saida;
            EXPECT_EQ(titulo.guardados, 1) << titulo.seq << "\n" << saida;
            EXPECT_FALSE(titulo.reservado) << titulo.seq << "\n" << saida;
            EXPECT_FALSE(titulo.numero.isEmpty()) << titulo.seq << "\n" << saida;
            numeros.insert(titulo.numero);
        }
        EXPECT_EQ(numeros.size(), t.size()) << saida;
        EXPECT_EQ(amb.servico().registrados().size(), t.size()) << saida;
        EXPECT_EQ(amb.incoerencias().toStdString(), "") << saida;
    }

    bool rodada(const QString& caso, int commit, const std::function<void()>& arma = {})
    {
        SCOPED_TRACE(caso.toStdString());
        amb.reinicia();
        if (arma) arma();
        pid = 0;
        const long p = inicia(QString::fromLatin1(AmbienteBoletos::kModo), amb.pasta(), commit);
        pid = p;
        const Fim queda = espera(p, amb.pasta());
        amb.servico().servidor().porteiro({});
        amb.servico().aoAtender({});
        if (!queda.morto) {
            EXPECT_EQ(queda.codigo, 0) << queda.saida.toStdString();
            confereFim(queda.saida.toStdString());
            return false;
        }
        EXPECT_EQ(amb.incoerencias().toStdString(), "") << "após a parada\n" << queda.saida.toStdString();
        const Fim retomada = executa(QString::fromLatin1(AmbienteBoletos::kModo), amb.pasta());
        EXPECT_EQ(retomada.codigo, 0) << retomada.saida.toStdString();
        confereFim("--- parada:\n" + queda.saida.toStdString() + "\n--- retomada:\n" + retomada.saida.toStdString());
        return true;
    }

    // Kills the child at the n-th request the service gets: on arrival (never processed) or
    // once processed, its reply not yet gone.
    std::function<void()> naRequisicao(int n, bool respondido)
    {
        return [this, n, respondido] {
            contador = 0;
            const auto derruba = [this] {
                while (pid.load() == 0) std::this_thread::yield();
                mata(pid.load());
            };
            if (respondido)
                amb.servico().aoAtender([this, n, derruba](const fakes::rest::Requisicao&) {
                    if (++contador == n) derruba();
                });
            else
                amb.servico().servidor().porteiro(
                    [this, n, derruba](const fakes::rest::Requisicao&) -> std::optional<fakes::rest::Resposta> {
                        if (++contador != n) return std::nullopt;
                        derruba();
                        return fakes::rest::Resposta::erroServidor();
                    });
        };
    }

    AmbienteBoletos amb;
    std::atomic<long> pid{0};
    std::atomic<int> contador{0};
};

TEST_F(QuedaBoletos, StoppedBeforeAnyCommitTheNextRunRegistersAndStoresEachTitleOnce)
{
    ASSERT_TRUE(amb.pronto());
    int paradas = 0;
    for (int k = 1; k < 200 && rodada(QStringLiteral("commit %1").arg(k), k); ++k) ++paradas;
    // Each title numbered, marked, linked and stored, and the history written.
    EXPECT_GE(paradas, 8);
}

TEST_F(QuedaBoletos, StoppedAtAnyExchangeWithTheServiceTheNextRunRegistersAndStoresEachTitleOnce)
{
    ASSERT_TRUE(amb.pronto());
    for (const bool respondido : {false, true}) {
        int paradas = 0;
        for (int n = 1; n < 50; ++n) {
            const QString caso = QStringLiteral("requisição %1 %2").arg(n).arg(respondido ? "respondida" : "perdida");
            if (!rodada(caso, 0, naRequisicao(n, respondido))) break;
            ++paradas;
        }
        // Each title's inclusion, consultation, print request and PDF.
        EXPECT_GE(paradas, 8) << respondido;
    }
}

}  // namespace

}  // namespace reliab
