#pragma once
// "Exportação de Produtos Expedidos": the shipped boxes of an origin and a destination sales
// order side by side, and the transfer of boxes between them. Each order is looked up in the
// local database, then in the master database ("LOCAL" or "REMOTO").
//
// The master database is the database named "MASTER" (the data module opens it when a master
// file is configured). Statements on it run on its own connection in a transaction of its
// own, started and ended together with the local one: a transfer commits the master first,
// so that a failure there rolls the local side back too.

#include "framework/C_Form.h"

#include "platform/data/Database.h"
#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/NumEdit.h"

#include <QGroupBox>

namespace edoc_control {

inline const QString kLocal = QStringLiteral("LOCAL");
inline const QString kRemoto = QStringLiteral("REMOTO");

class TF_ExportacaoProdutosExpedidos : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_ExportacaoProdutosExpedidos(QObject* owner = nullptr);
    ~TF_ExportacaoProdutosExpedidos() override;

    // The cancellation flow's entries.
    void SetarPedidoOrigemDestino(double AOrigem, double ADestino);
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino);

    bool executandoCancelamentoNFe = false;
    bool executandoDevolucao = false;
    bool vFinalizadaTransferencia = false;

    // Moves the selected boxes of the source grid (or all of them) to the target order.
    void transferirCaixas(platform::ui::DBGrid& origem, platform::ui::DBGrid& destino, double pedidoOrigem,
                          double pedidoDestino, double itemDestino, const QString& linkOrigem,
                          const QString& linkDestino, bool todas);
    // Removes the control record linking the box to the two orders; false when it has none.
    bool removerControleEtiqueta(const QString& numeroCaixa, double pedidoA, double pedidoB);

    // Handlers.
    void FormShow(QObject* Sender) override;
    void FormClose(QObject* Sender, platform::ui::CloseAction& Action);
    void nedtPedOrigemExit(QObject* Sender);
    void nedtPedDestinoExit(QObject* Sender);
    void Edt_ItemOrigemExit(QObject* Sender);
    void Edt_ItemDestinoExit(QObject* Sender);
    void btnPsqPedOrigemClick(QObject* Sender);
    void btnPsqPedDestinoClick(QObject* Sender);
    void b_item_origemClick(QObject* Sender);
    void b_item_destinoClick(QObject* Sender);
    void btnOrigemDestinoClick(QObject* Sender);
    void btnOrigemDestinoTodosClick(QObject* Sender);
    void btnDestinoOrigemClick(QObject* Sender);
    void btnDestinoOrigemTodosClick(QObject* Sender);

    QGroupBox* GroupBoxOrigem = nullptr;
    QGroupBox* GroupBoxDestino = nullptr;
    platform::ui::Panel* PanelOrigem = nullptr;
    platform::ui::Panel* PanelDestino = nullptr;
    platform::ui::Panel* PanelSetas = nullptr;
    platform::ui::TNumEdit* nedtPedOrigem = nullptr;
    platform::ui::TNumEdit* nedtPedDestino = nullptr;
    platform::ui::SpeedButton* btnPsqPedOrigem = nullptr;
    platform::ui::SpeedButton* btnPsqPedDestino = nullptr;
    platform::ui::Label* lblPedidoOrigem = nullptr;
    platform::ui::Label* lblPedidoDestino = nullptr;
    platform::ui::TNumEdit* Edt_ItemOrigem = nullptr;
    platform::ui::TNumEdit* Edt_ItemDestino = nullptr;
    platform::ui::SpeedButton* b_item_origem = nullptr;
    platform::ui::SpeedButton* b_item_destino = nullptr;
    platform::ui::Label* lb_ItemOrigem = nullptr;
    platform::ui::Label* Lb_ItemDestino = nullptr;
    platform::ui::DBGrid* cxGridOrigem = nullptr;
    platform::ui::DBGrid* cxGridDestino = nullptr;
    platform::ui::SpeedButton* btnOrigemDestino = nullptr;
    platform::ui::SpeedButton* btnOrigemDestinoTodos = nullptr;
    platform::ui::SpeedButton* btnDestinoOrigem = nullptr;
    platform::ui::SpeedButton* btnDestinoOrigemTodos = nullptr;

    platform::data::Query& Q_Origem = Own<platform::data::Query>("Q_Origem");
    platform::data::Query& Q_Destino = Own<platform::data::Query>("Q_Destino");
    platform::data::DataSource& DS_Origem = Own<platform::data::DataSource>("DS_Origem", &Q_Origem);
    platform::data::DataSource& DS_Destino = Own<platform::data::DataSource>("DS_Destino", &Q_Destino);

    // The link an order was found through ("LOCAL", "REMOTO", empty while none).
    const QString& linkPedidoOrigem() const { return link_PedidoOrigem; }
    const QString& linkPedidoDestino() const { return link_PedidoDestino; }

private:
    struct Lado;
    Lado lado(bool origem);
    bool mostrando() const;
    void entraPedido(bool origem);
    void entraItem(bool origem);
    void abreCaixas(bool origem, const QString& link);
    bool temCompostoOuSimilar(double pedido, const QString& link, bool* composto = nullptr, bool* similar = nullptr);
    void habilitarBotoesTransferencia();
    void seta(bool paraDestino, double todos);
    void fechamentoCancelamento();

    bool vSimilarComposicao = true;
    bool vDesfazerTransferenciaPedido = false;
    double pedidoOrigemAntigo = 0, pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0, nSeqItemPedidoDestino = 0;
    double nTodos = 0;
    QString link_PedidoOrigem, link_PedidoDestino;
};

extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;

// The master database, or null where none is configured.
platform::data::Database* bancoMestre();

}  // namespace edoc_control
