// The NF-e cancellation of two authorised notes stopped at each of its steps: before each
// commit, when a request reaches the authority (lost on the way) and once the authority
// answered (the reply lost with the process). After each stop no note is cancelled here
// that the authority has not cancelled, and none is booked as cancelled twice; the clerk's
// next run (Resolve on the notes in processing, "Cancela" on those still authorised) leaves
// every note cancelled as the authority has it, booked once, each cancellation sent once.

#include "AmbienteNFe.h"

#include "U_eDoc_Nativo.h"
#include "edoc_control/U_eDocNFeCancelamento.h"
#include "erp/Erp.h"
#include "platform/data/Errors.h"
#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace reliab {

namespace {

const std::vector<int> kNotas = {996001, 996002};

// "Cancela" on each note in turn, as the clerk does it on the NF-e tab (the note opened in
// the manager), the dialog answered with a justification and confirmed.
void cancela(GerenteNFe& g, const std::vector<int>& ids, int parada)
{
    g.dialogos().OnModal("F_eDocNFeCancelamento", [](platform::ui::Form& d) {
        auto& dialogo = static_cast<edoc_control::TF_eDocNFeCancelamento&>(d);
        dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Cliente desistiu da compra"));
        dialogo.B_Sair->Click();
    });
    armaParada(parada);
    for (int id : ids)
        g.gerencia({id}, [&](edoc_manager::TF_eDoc_Nativo& f) {
            g.dialogos().Answer(platform::ui::mrYes);   // "Deseja realmente Cancelar esta(s) NFe(s)?"
            try {
                f.btnCancela->Click();
            } catch (const platform::data::Abort&) {
            }
        });
}

const RegistraModo kCancela("nfe-cancela", [](const Contexto& c) {
    GerenteNFe g(c);
    cancela(g, idsDe(c.argumentos), c.parada);
    return 0;
});

// The next run: "Resolve" on the notes left in processing, then "Cancela" on those still
// authorised.
const RegistraModo kRetoma("nfe-retoma-cancela", [](const Contexto& c) {
    GerenteNFe g(c);
    const std::vector<int> ids = idsDe(c.argumentos);
    g.gerencia(g.naSituacao(ids, "P"), [](edoc_manager::TF_eDoc_Nativo& f) {
        f.Q_NFeSelecionada.First();
        f.resolverNFeFacade(f.Q_NFeSelecionada);
    });
    cancela(g, g.naSituacao(ids, "A"), 0);
    return 0;
});

class QuedaCancelamento : public ::testing::Test {
protected:
    QuedaCancelamento() : amb(kNotas)
    {
        if (!amb.pronto()) return;
        // Both notes authorised, here and at the authority: where every run starts.
        amb.reinicia();
        const Fim envio = executa(QStringLiteral("nfe-envia"), amb.pasta(), 0, argumentosDe(kNotas));
        autorizadas = envio.codigo == 0;
        for (int id : kNotas) autorizadas = autorizadas && amb.nota(id).situacao == QLatin1String("A");
        if (!autorizadas) std::printf("%s\n", qPrintable(envio.saida));
        amb.fixaEstado(kNotas);
    }

    int lancamentos(int id) const
    {
        auto conn = erp::openDatabase(arquivoBanco(amb.pasta()).toStdString());
        return int(erp::scalar(*conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = :1",
                               {erp::Value(id)})
                       .toDouble());
    }
    QString protocoloCancelamento(int id) const
    {
        auto conn = erp::openDatabase(arquivoBanco(amb.pasta()).toStdString());
        return erp::scalar(*conn, "SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {erp::Value(id)})
            .toString()
            .trimmed();
    }
    // The cancellations the authority registered for the note.
    std::vector<fakes::FakeSefazEventos::Evento> canceladaNaSefaz(const QString& chave)
    {
        std::vector<fakes::FakeSefazEventos::Evento> out;
        for (const auto& e : amb.sefaz().eventos().registrados(chave))
            if (e.tpEvento == QLatin1String("110111")) out.push_back(e);
        return out;
    }
    int pedidos(const QString& chave)
    {
        int n = 0;
        const QByteArray c = chave.toLatin1();
        for (const auto& r : amb.sefaz().eventos().requisicoes())
            n += r.caminho.contains(QLatin1String("RecepcaoEvento")) && r.corpo.contains(c) && r.corpo.contains("110111") ? 1 : 0;
        return n;
    }

    // What is wrong after a stop: a note cancelled here and not there, a booking twice or
    // of a note the authority has not cancelled.
    QString incoerencias()
    {
        QStringList faltas;
        for (int id : kNotas) {
            const AmbienteNFe::Nota n = amb.nota(id);
            const auto eventos = canceladaNaSefaz(n.chave);
            if (n.situacao == QLatin1String("C") && (eventos.empty() || eventos.front().nProt != protocoloCancelamento(id)))
                faltas << QStringLiteral("%1 cancelada aqui (protocolo %2), não na SEFAZ").arg(id).arg(protocoloCancelamento(id));
            const int l = lancamentos(id);
            if (l > 1) faltas << QStringLiteral("%1 lançada como cancelada %2 vezes").arg(id).arg(l);
            if (l > 0 && eventos.empty()) faltas << QStringLiteral("%1 lançada como cancelada sem o evento na SEFAZ").arg(id);
            if (n.situacao == QLatin1String("A") && l > 0) faltas << QStringLiteral("%1 autorizada e lançada como cancelada").arg(id);
        }
        return faltas.join(QLatin1Char('\n'));
    }

    void confereFim(const std::string& saida)
    {
        for (int id : kNotas) {
            const AmbienteNFe::Nota n = amb.nota(id);
            EXPECT_EQ(n.situacao, "C") << id << "\n" << saida;
            const auto eventos = canceladaNaSefaz(n.chave);
            ASSERT_EQ(eventos.size(), 1u) << id << "\n" << saida;
            EXPECT_EQ(protocoloCancelamento(id), eventos.front().nProt) << id << "\n" << saida;
            EXPECT_EQ(lancamentos(id), 1) << id << "\n" << saida;
            EXPECT_EQ(pedidos(n.chave), 1) << id << " cancelamento enviado mais de uma vez\n" << saida;
        }
        EXPECT_EQ(incoerencias().toStdString(), "") << saida;
    }

    bool rodada(const QString& caso, int commit, const std::function<void()>& armaRede = {})
    {
        SCOPED_TRACE(caso.toStdString());
        amb.reinicia();
        if (armaRede) armaRede();
        pid = 0;
        const long p = inicia(QStringLiteral("nfe-cancela"), amb.pasta(), commit, argumentosDe(kNotas));
        pid = p;
        const Fim queda = espera(p, amb.pasta());
        amb.sefaz().setAoReceber({});
        if (!queda.morto) {
            EXPECT_EQ(queda.codigo, 0) << queda.saida.toStdString();
            confereFim(queda.saida.toStdString());
            return false;
        }
        EXPECT_EQ(incoerencias().toStdString(), "") << "após a parada\n" << queda.saida.toStdString();
        const Fim retomada = executa(QStringLiteral("nfe-retoma-cancela"), amb.pasta(), 0, argumentosDe(kNotas));
        EXPECT_EQ(retomada.codigo, 0) << retomada.saida.toStdString();
        confereFim("--- parada:\n" + queda.saida.toStdString() + "\n--- retomada:\n" + retomada.saida.toStdString());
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
                while (pid.load() == 0) std::this_thread::yield();
                mata(pid.load());
                return !respondido;
            });
        };
    }

    AmbienteNFe amb;
    bool autorizadas = false;
    std::atomic<long> pid{0};
    std::atomic<int> contador{0};
};

TEST_F(QuedaCancelamento, StoppedBeforeAnyCommitTheNextRunCancelsEachNoteOnceAsTheAuthorityHasIt)
{
    ASSERT_TRUE(amb.pronto());
    ASSERT_TRUE(autorizadas);
    int paradas = 0;
    for (int k = 1; k < 200 && rodada(QStringLiteral("commit %1").arg(k), k); ++k) ++paradas;
    // Each note put in processing, booked and marked cancelled.
    EXPECT_GE(paradas, 6);
}

TEST_F(QuedaCancelamento, StoppedAtAnyExchangeWithTheAuthorityTheNextRunCancelsEachNoteOnceAsTheAuthorityHasIt)
{
    ASSERT_TRUE(amb.pronto());
    ASSERT_TRUE(autorizadas);
    for (const bool respondido : {false, true}) {
        int paradas = 0;
        for (int n = 1; n < 50; ++n) {
            const QString caso = QStringLiteral("requisição %1 %2").arg(n).arg(respondido ? "respondida" : "perdida");
            if (!rodada(caso, 0, naRequisicao(n, respondido))) break;
            ++paradas;
        }
        // Each note's event and its situation query.
        EXPECT_GE(paradas, 4) << respondido;
    }
}

}  // namespace

}  // namespace reliab
