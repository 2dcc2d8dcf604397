// A point of sale's coupon as a CF-e through the SAT of its station: the demo's point-of-sale
// database handed to the manager as the point-of-sale program would hand its connection, the
// station's SAT server a stand-in on loopback, coupon 302 issued and cancelled; the point of
// sale's tape shown after each.

#include "walk/CaixaPdv.h"
#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedPdv.h"
#include "fakes/manager/FakeManagerServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace host::walk {

bool satWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    using edoc_manager::TTipoEnvioNFCe;
    // The station's SAT server asks for the login the module's settings give.
    const QString senha = QStringLiteral("demo-sat-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    const fakes::manager::Login login{erp::cnpjPontoDeVenda(), QStringLiteral("SAT"), QStringLiteral("caixa01"), senha};
    qputenv("NORVA_SAT_CNPJ", login.cnpj.toUtf8());
    qputenv("NORVA_SAT_GRUPO", login.grupo.toUtf8());
    qputenv("NORVA_SAT_USUARIO", login.usuario.toUtf8());
    qputenv("NORVA_SAT_SENHA", login.senha.toUtf8());
    fakes::manager::FakeManagerServer servidorSat(login);

    // The point-of-sale walk made the demo's point-of-sale database just before; made here
    // when it did not run.
    const QString arquivo = QDir(c.demoDir).filePath(QStringLiteral("pdv-demo.db"));
    const bool existia = QFile::exists(arquivo);
    auto pdvConn = erp::openDatabase(arquivo.toStdString());
    if (!existia)
        erp::seedPontoDeVenda(*pdvConn, {QStringLiteral("http://127.0.0.1"), QStringLiteral("1"), QStringLiteral("LOJA"),
                                         QStringLiteral("caixa"), senha});
    // The station's SAT tab: where its SAT server answers.
    erp::exec(*pdvConn, "UPDATE NORVA_PDV.PDV SET SAT_IP = 'http://127.0.0.1', SAT_PORTA = :1 WHERE SEQUENCIAL_PDV = 1",
              {platform::data::Value(QString::number(servidorSat.porta()))});

    CaixaPdv caixaPdv(c, *pdvConn, QStringLiteral("F_PDV_SAT"), QStringLiteral("PDV - Caixa 01 - SAT"),
                      QStringLiteral("Cupom 302 - R$ 170,90 - JOAO DA SILVA - CF-e SAT"));
    TF_eDoc_Nativo* manager = caixaPdv.manager;
    platform::ui::ProgressLog* fita = caixaPdv.fita;

    auto cupom = [conn = pdvConn.get()](const char* coluna) {
        return erp::scalar(*conn, std::string("SELECT ") + coluna + " FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :1",
                           {erp::kSeedCupomSat})
            .toString();
    };
    Walk& walk = c.walk;
    QWidget* janela = caixaPdv.janela.get();
    walk.then("the point of sale shows its coupon 302 and loads its parameters", [manager, janela] {
        janela->show();
        manager->setarParametrosEDocNFCe(1, edoc_manager::TTipoConexao::tcDBE, 1, edoc_manager::TOrigemEnvio_Log::oePDV);
        return true;
    });
    walk.then("issue coupon 302 as a CF-e through the station's SAT", [manager, fita] {
        later([manager, fita] {
            edoc_manager::TFormaEmissao normal;
            normal.descricao = QStringLiteral("Normal");
            manager->EnviarCFeSAT(fita, normal, TTipoEnvioNFCe::TeCFE, erp::kSeedCupomSat);
        });
        return true;
    });
    walk.then("the SAT authorised it", [cupom] { return cupom("SITUACAO") == QLatin1String("A"); });
    c.shot("pdv-cfe-authorised");
    walk.then("cancel the CF-e", [manager, fita, cupom] {
        later([manager, fita, chave = cupom("CHAVE_ACESSO")] {
            manager->CancelarCFe(chave, QStringLiteral("Cliente desistiu da compra"), TTipoEnvioNFCe::TeCFE,
                                 QStringLiteral("CAIXA"), fita, erp::kSeedCupomSat);
        });
        return true;
    });
    walk.then("the CF-e is cancelled", [cupom] { return cupom("SITUACAO") == QLatin1String("C"); });
    c.shot("pdv-cfe-cancelled");
    walk.then("close the point of sale", [janela] {
        janela->close();
        return true;
    });
    if (!walk.run(20000)) return false;
    const QString chave = cupom("CHAVE_ACESSO");
    std::printf("Coupon 302 issued as CF-e %s (number %s) and cancelled; requests the SAT's server answered: %zu\n",
                qPrintable(chave), qPrintable(cupom("NUMERO_DOCUMENTO")), servidorSat.requisicoes().size());
    return chave == servidorSat.chaveSat(QString::number(erp::kSeedCupomSat)) && !cupom("CANCELAMENTO_DATA").isEmpty();
}

}  // namespace host::walk
