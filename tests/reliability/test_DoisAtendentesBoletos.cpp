// Two clerks press "Documentos" on the same note at the same moment, each in a process of its
// own on the one database, both past reading the note's titles and neither having changed
// one: the service gets each title's inclusion once, every title ends linked to the boleto
// the service holds with its PDF stored once, the clerk who lost a title is told it is
// already being registered, and neither waits on the other for good.

#include "AmbienteBoletos.h"

#include "erp/Erp.h"

#include <gtest/gtest.h>

namespace reliab {

namespace {

TEST(DoisAtendentesBoletos, TheSameTitlesRegisteredFromTwoProcessesAtOnceReachTheServiceOnceAndTheSecondClerkIsTold)
{
    AmbienteBoletos amb;
    ASSERT_TRUE(amb.pronto());
    amb.reinicia();
    {
        // Numbered already, as a first "Documentos" that the service refused leaves them.
        auto conn = erp::openDatabase(arquivoBanco(amb.pasta()).toStdString());
        erp::exec(*conn, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = TO_CHAR(SEQUENCIAL_TITULO_RECEBER - 899000) "
                         "WHERE SEQUENCIAL_TITULO_RECEBER IN (900101, 900102)");
    }
    Barreira barreira(amb.pasta());
    const QString modo = QString::fromLatin1(AmbienteBoletos::kModo);
    const long a = inicia(modo, amb.pasta(), 0, {QStringLiteral("barreira")});
    const long b = inicia(modo, amb.pasta(), 0, {QStringLiteral("barreira")});
    const bool encontraram = barreira.espera(2, {a, b});
    barreira.libera(2);
    const Fim fa = espera(a, amb.pasta());
    const Fim fb = espera(b, amb.pasta());
    const std::string saidas = (fa.saida + "\n--- segundo:\n" + fb.saida).toStdString();
    ASSERT_TRUE(encontraram) << saidas;
    EXPECT_EQ(fa.codigo, 0) << saidas;
    EXPECT_EQ(fb.codigo, 0) << saidas;
    for (const AmbienteBoletos::Titulo& t : amb.titulos()) {
        EXPECT_EQ(amb.inclusoes(t.numero), 1) << t.seq << " (" << t.numero.toStdString() << ")\n" << saidas;
        EXPECT_FALSE(t.id.isEmpty()) << t.seq << "\n" << saidas;
        EXPECT_EQ(t.guardados, 1) << t.seq << "\n" << saidas;
        EXPECT_FALSE(t.reservado) << t.seq;
    }
    EXPECT_EQ(amb.servico().registrados().size(), 2);
    EXPECT_EQ(amb.incoerencias().toStdString(), "") << saidas;
    // Whoever lost a title was told so, in the progress.
    EXPECT_TRUE((fa.saida + fb.saida).contains(QStringLiteral("já está sendo registrado por outro usuário"))) << saidas;
}

}  // namespace

}  // namespace reliab
