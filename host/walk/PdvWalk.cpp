// A point of sale's coupon through the document-manager server: the demo's point-of-sale
// database (a file of its own, made afresh each run) handed to the manager as the point-of-sale
// program would hand its connection, the stand-in server on loopback, coupon 301 sent as an
// NFC-e and left waiting at the server, re-sent (resolved there) and authorised, then
// cancelled; the point of sale's tape shown after each. Nothing of
// the module opens a point of sale, so the host does it before it loads the module.

#include "walk/CaixaPdv.h"
#include "walk/Walks.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "erp/seed/SeedPdv.h"
#include "fakes/manager/FakeManagerServer.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace host::walk {

bool pdvWalk(Context& c)
{
    using edoc_manager::TF_eDoc_Nativo;
    using edoc_manager::TTipoEnvioNFCe;
    const QString arquivo = QDir(c.demoDir).filePath(QStringLiteral("pdv-demo.db"));
    QFile::remove(arquivo);
    auto pdvConn = erp::openDatabase(arquivo.toStdString());
    const QString senha = QStringLiteral("demo-pdv-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    fakes::manager::FakeManagerServer servidor({erp::cnpjPontoDeVenda(), QStringLiteral("LOJA"), QStringLiteral("caixa"), senha});
    erp::seedPontoDeVenda(*pdvConn, {QStringLiteral("http://127.0.0.1"), QString::number(servidor.porta()), QStringLiteral("LOJA"),
                                     QStringLiteral("caixa"), senha});
    // The point of sale's window: the coupon and its tape.
    CaixaPdv caixaPdv(c, *pdvConn, QStringLiteral("F_PDV"), QStringLiteral("PDV - Caixa 01"),
                      QStringLiteral("Cupom 301 - R$ 172,40 - JOAO DA SILVA"));
    TF_eDoc_Nativo* manager = caixaPdv.manager;
    platform::ui::ProgressLog* fita = caixaPdv.fita;

    auto situacao = [conn = pdvConn.get()] {
        return erp::scalar(*conn, "SELECT SITUACAO FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :1", {erp::kSeedCupom}).toString();
    };
    const QString chave = erp::chaveCupomSeed(301);
    Walk& walk = c.walk;
    QWidget* janela = caixaPdv.janela.get();
    walk.then("the point of sale shows its coupon and loads its server parameters", [manager, janela] {
        janela->show();
        manager->setarParametrosEDocNFCe(1, edoc_manager::TTipoConexao::tcDBE, 1, edoc_manager::TOrigemEnvio_Log::oePDV);
        return true;
    });
    // The authority is slow today: the server keeps the batch waiting.
    servidor.resultadoEnvioCupom(QStringLiteral("RECEBIDA"), QStringLiteral("105"), QStringLiteral("Lote em processamento"));
    walk.then("send coupon 301 as an NFC-e", [manager, fita] {
        later([manager, fita] {
            edoc_manager::TFormaEmissao normal;
            normal.descricao = QStringLiteral("Normal");
            manager->EnviarNFCe(erp::kSeedCupom, fita, normal, TTipoEnvioNFCe::teNFCE);
        });
        return true;
    });
    walk.then("the coupon waits in processing", [situacao] { return situacao() == QLatin1String("P"); });
    c.shot("pdv-nfce-processing");
    walk.then("re-send the coupon: the server still has it waiting, so it is resolved there", [manager, fita] {
        later([manager, fita] {
            edoc_manager::TFormaEmissao normal;
            normal.descricao = QStringLiteral("Normal");
            fita->Clear();
            manager->ReenviarNFCe(erp::kSeedCupom, fita, normal, QStringLiteral("CAIXA"), TTipoEnvioNFCe::teNFCE, 0);
        });
        return true;
    });
    walk.then("the server authorised it", [situacao] { return situacao() == QLatin1String("A"); });
    c.shot("pdv-nfce-authorised");
    walk.then("cancel the coupon", [manager, fita, chave] {
        later([manager, fita, chave] {
            manager->CancelarNFCe(erp::kSeedCupom, chave, QStringLiteral("Cliente desistiu da compra"), fita,
                                  QStringLiteral("CAIXA"), TTipoEnvioNFCe::teNFCE);
        });
        return true;
    });
    walk.then("the coupon is cancelled", [situacao] { return situacao() == QLatin1String("C"); });
    c.shot("pdv-nfce-cancelled");
    walk.then("close the point of sale", [janela] {
        janela->close();
        return true;
    });
    if (!walk.run(20000)) return false;
    const QString protocolo =
        erp::scalar(*pdvConn, "SELECT CANCELAMENTO_PROTOCOLO FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :1", {erp::kSeedCupom}).toString();
    std::printf("Coupon 301 (%s) authorised and cancelled, protocol %s; requests the server answered: %zu\n", qPrintable(chave),
                qPrintable(protocolo), servidor.requisicoes().size());
    return !protocolo.isEmpty();
}

}  // namespace host::walk
