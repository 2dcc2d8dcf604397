// A point of sale's coupon issued as an NF-e through the document-server form, against the
// fake server on 127.0.0.1 and a point-of-sale database of its own handed to the form: the
// lot posted to nfe/envia as the form field "arquivo", the consultation by the coupon's key,
// and the coupon's bookkeeping.

#include "PontoDeVendaFixture.h"

#include "U_eDoc.h"

#include <QUrl>

using namespace edoc_manager;

namespace {

class PdvServidor : public pdvtest::PontoDeVendaFixture<TF_eDoc> {};

}  // namespace

TEST_F(PdvServidor, TheCouponsNFeLotTravelsAsTheEncodedFieldArquivoAndIsConsultedByItsKey)
{
    ASSERT_TRUE(envia(1, QStringLiteral("Normal"), TTipoEnvioNFCe::TeNFE));
    EXPECT_EQ(cupom("SITUACAO"), "A");

    // The lot as the coupon keeps it: an NF-e (model 55) with its lot header.
    const QString lote = cupom("TXT2");
    EXPECT_TRUE(lote.startsWith("Formato=tx2\r\nNumLote=")) << lote.left(80).toStdString();
    EXPECT_TRUE(lote.contains("\r\nMOD_B06=55\r\n"));
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfce/envia").empty());
    const auto envios = pedidos("/ManagerAPIWeb/nfe/envia");
    ASSERT_EQ(envios.size(), 1u);
    // One field, "arquivo", whose decoded value is the whole lot text.
    const QList<QByteArray> campos = envios[0].corpo.split('&');
    ASSERT_EQ(campos.size(), 1) << envios[0].corpo.toStdString();
    ASSERT_TRUE(campos[0].startsWith("arquivo="));
    EXPECT_EQ(QUrl::fromPercentEncoding(campos[0].mid(8)), lote);
    EXPECT_FALSE(envios[0].corpo.contains('\n'));
    EXPECT_FALSE(envios[0].corpo.contains(' '));

    const auto consultas = pedidos("/ManagerAPIWeb/nfe/consulta");
    ASSERT_EQ(consultas.size(), 1u);
    EXPECT_EQ(consultas[0].parametro("Filtro"), "chave=" + cupom("CHAVE_ACESSO"));
    EXPECT_EQ(consultas[0].parametro("Ordem"), "handle desc");
    EXPECT_EQ(consultas[0].parametro("Visao"), "TspdNFe");
    EXPECT_TRUE(naFita().contains("Início do Envio da NFe a SEFAZ"));
    EXPECT_TRUE(naFita().contains("   Autorizado o uso da NFe"));
    EXPECT_TRUE(naFita().contains("Término do Envio da NFe a SEFAZ"));
}
