// Two clerks press "Envia" on the same notes at the same moment, each in a process of its own
// on the one database: both past the check of what they ticked, neither has written yet.
// The authority gets each note once, every note ends authorised, the clerk who lost each
// note is told it is already being sent, and neither waits on the other for good.

#include "AmbienteNFe.h"

#include "U_eDoc_Nativo.h"

#include <QSettings>

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace reliab
