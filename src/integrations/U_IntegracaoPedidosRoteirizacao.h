#pragma once
// The route-planning form ("Integração Roteirização"): a company's active vehicles, its sales
// orders not yet in a load and the stops of the last route read from Ravex. Its buttons run the
// trip-monitoring form's Ravex route exchange, which reads this form's inputs through
// F_IntegracaoPedidosRoteirizacao: the current vehicle, the customer type of the order being
// sent and the company's default freight modality. "Envia Pedidos" sends the selected orders (the
// current one when none is selected); the stops are listed in the order Ravex planned them, orders
// of the same loading order by number.

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <memory>

namespace integrations {

class TF_IntegracaoPedidosRoteirizacao : public platform::ui::Form {
    Q_OBJECT
public:
    TF_IntegracaoPedidosRoteirizacao(QObject* owner, int ACodigoEmpresa);
    ~TF_IntegracaoPedidosRoteirizacao() override;

    platform::data::Query& Q_Veiculos = Own<platform::data::Query>(QStringLiteral("Q_Veiculos"));
    platform::data::Query& Q_Pedidos = Own<platform::data::Query>(QStringLiteral("Q_Pedidos"));
    platform::data::Query& Q_Paradas = Own<platform::data::Query>(QStringLiteral("Q_Paradas"));
    platform::data::Query& Q_Parametros = Own<platform::data::Query>(QStringLiteral("Q_Parametros"));
    platform::data::DataSource& DS_Veiculos = Own<platform::data::DataSource>(QStringLiteral("DS_Veiculos"), &Q_Veiculos);
    platform::data::DataSource& DS_Pedidos = Own<platform::data::DataSource>(QStringLiteral("DS_Pedidos"), &Q_Pedidos);
    platform::data::DataSource& DS_Paradas = Own<platform::data::DataSource>(QStringLiteral("DS_Paradas"), &Q_Paradas);

    platform::ui::DBGrid *grdVeiculos = nullptr, *grdPedidos = nullptr, *grdParadas = nullptr;
    platform::ui::Button *btnEnviaCarga = nullptr, *btnEnviaPedidos = nullptr, *btnProcessaRetorno = nullptr,
                         *btnCancelaRota = nullptr, *B_Sair = nullptr;
    // The exchange with Ravex; its progress box is shown in this form.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> monitoramento;

    // The inputs of the route exchange: the current vehicle, the customer type of the order
    // being sent (made the current order row), the company's default freight modality.
    double codigoEquipamento() const;
    QString descricaoTipoCliente(double ASequencialPedido);
    QString fretePadrao() const;

    void FormShow(QObject* Sender);
    void btnEnviaCargaClick(QObject* Sender);
    void btnEnviaPedidosClick(QObject* Sender);
    void btnProcessaRetornoClick(QObject* Sender);
    void btnCancelaRotaClick(QObject* Sender);
    // The stops of a load made from a route, in stop order.
    void MostraParadas(double ASequencialRomaneio);

private:
    int vCodigoEmpresa;
    double vRomaneioRota = 0;   // the load of the stops shown
    void reabre(platform::data::Query& q);
};

extern TF_IntegracaoPedidosRoteirizacao* F_IntegracaoPedidosRoteirizacao;

}  // namespace integrations
