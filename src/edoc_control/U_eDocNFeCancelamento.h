#pragma once
// "Cancelamento": the justification of a cancellation and, for the notes of a romaneio whose
// orders hold boxes shipped with the bar-code reader, why the sale is cancelled and what that
// reason requires: a closed physical reception of the returned boxes ("Desistência da
// Venda") or a destination order the boxes are moved to first ("Novo Faturamento").
//
// Two dialogs share the screen: TF_eDocNFeCancelamento, which the in-process manager creates
// with its selection and hands its answers back through a callback, and TF_eDocCancelamento,
// which hands them to a manager's dadosCancelamento.
//
// The selection query must carry NUMERO_DOCUMENTO, CODIGO_EMPRESA, SEQUENCIAL_NOTA (the
// outgoing invoice), SEQUENCIAL_PEDIDO, QTD_ITENS_LEITOR and, editable in memory,
// ID_RECEPCAO_PRODUTO, SEQUENCIAL_PEDIDO_DESTINO and FINALIZADA_TRANFERENCIA_PEDIDO. While
// the dialog is shown the selection is filtered to the documents with reader items; the
// filter goes whichever way the dialog ends.

#include "framework/C_Form5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"

#include <functional>
#include <map>

namespace edoc_control {

inline const QString kDesistenciaVenda = QStringLiteral("Desistência da Venda");
inline const QString kNovoFaturamento = QStringLiteral("Novo Faturamento");

class TF_eDocCancelamentoBase : public framework::TF_Single_Form5 {
    Q_OBJECT
public:
    TF_eDocCancelamentoBase(QObject* owner, const QString& name);

    // The checks of the justification, the reception and the destination; each shows its
    // message and abandons the action in progress (data::Abort) when it refuses.
    void validaJustificativa(const QString& justificativa);
    void ValidarRecepcaoFisica();
    void ValidaPedidoDestino();
    bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);
    void validaReimpressao(const QString& tipo) { (void)tipo; }
    QString sqlPesquisaRecepcao();
    QString sqlPesquisaPedidoDestino();

    // Handlers.
    void FormShow(QObject* Sender) override;
    void B_SairClick(QObject* Sender) override;   // the OK button
    void btnSairClick(QObject* Sender);
    void Sair1Click(QObject* Sender) override { btnSairClick(Sender); }
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void rgMotivoCancelamentoClick(QObject* Sender);
    void edtRecepcaoFisicaExit(QObject* Sender);
    void edtPedidoDestinoExit(QObject* Sender);
    void spBtnPesquisaRecepFisicaClick(QObject* Sender);
    void spBtnPesquisaPedidoDestinoClick(QObject* Sender);
    void btnTranferenciaExpedicaoClick(QObject* Sender);
    // The grid: its data changes, the searches of its column buttons, the transfer of a row
    // (its button column) and Enter in its editor.
    void dtsDocumentosComLeitorDataChange(platform::data::Field* field);
    void cxGrid2Level1NotasFatButtonClick(platform::ui::GridColumn& coluna);
    bool cxGrid2Level1NotasFatEditKeyDown(platform::ui::GridColumn& coluna, int key);

    int imprime = 0;
    bool vConfirma = false;
    QString vMotivoCancelamento = QStringLiteral("D");
    int vRecepcaoFisica = 0, vPedidoDestino = 0, vQtdNfeSelecComLeitor = 0;
    bool vVariosDocumentosComLeitor = false;
    bool vNotaFaturamento = false, vExigeRecepcaoFisicaDesistencia = false, vRecepcaoAutomatica = false;
    bool vExistePedidoItensLeitor = false;
    double oldPedido = 0, newPedido = 0;

    platform::ui::Memo* MemoJustificativaCancelamento = nullptr;
    platform::ui::Panel *pnlJustificativa = nullptr, *pnlMotivoCancelamento = nullptr, *pnlRecepcaoFisica = nullptr, *pnlPedidoDestino = nullptr,
                        *pnlDocumentosItensLeitor = nullptr, *pnlRealizouTransferencia = nullptr;
    platform::ui::RadioGroup* rgMotivoCancelamento = nullptr;
    platform::ui::Edit *edtRecepcaoFisica = nullptr, *edtPedidoDestino = nullptr;
    platform::ui::Button *spBtnPesquisaRecepFisica = nullptr, *spBtnPesquisaPedidoDestino = nullptr,
                         *btnTranferenciaExpedicao = nullptr;
    platform::ui::SpeedButton* SpeedButton3 = nullptr;   // "&Sair", beside OK on the toolbar
    platform::ui::CheckBox* ckbRealizaTransferencia = nullptr;
    platform::ui::DBGrid* cxGrid2Level1NotasFat = nullptr;

protected:
    // The selection, the sales parameters and whether the documents come from a romaneio.
    virtual platform::data::Query* selecao() = 0;
    virtual platform::data::Query* parametrosVendas() = 0;
    virtual bool notaFaturamento() = 0;
    // The answers handed over at OK (confirmado) or when leaving.
    virtual void entregar(bool confirmado) = 0;

    void carregarParametros();
    void ajustarTelaMotivo();
    void ajustarTransferencia();
    void atualizarDadosCancelamento();
    bool validaTransferenciaConcluida();
    bool desfazerTransferencias();
    bool desfazerTransferenciaDocumento(double ADestino, double AOrigem);
    QString motivo() const;
    // The selection's filter to the documents with reader items is set at show and removed
    // when the dialog ends.
    void removerFiltro();

private:
    bool aberta();
    void filtrarDocumentosComLeitor();
    bool filtrou_ = false;
    // The rows of the selection with reader items, from the first; f returns false to stop.
    void linhasComLeitor(const std::function<bool(platform::data::DataSet&)>& f);
    // The destination's order figures: TOTAL, EXPEDIDO, EXPEDIDO_PEDIDO, EXPEDIDO_PEDIDO_ATUAL.
    struct Figuras {
        double total = 0, expedido = 0, expedidoPedido = 0, expedidoPedidoAtual = 0;
    };
    Figuras figurasPedido(double destino);
    void limparDestino();
    void transferir(double origem, double destino, bool& finalizada);
    void transferirDocumento();   // the current row's transfer
    // The next row with reader items after the current one, in the same column.
    void proximaLinhaDocumentos();
    platform::data::DataSource dtsDocumentosComLeitor;
    bool okPassou_ = false;
    // Above 0 while the dialog walks or writes the selection itself: the grid's checks wait.
    int percorrendo_ = 0;
    // The order each grid row's boxes were moved to by its transfer button, by row; a new
    // destination written into the row moves them back first.
    std::map<int, double> transferidoPara_;
    bool enterNaGrade_ = false;   // Enter's own handling undoes the previous destination's transfer
    void destinoTrocado();
};

class TF_eDocNFeCancelamento : public TF_eDocCancelamentoBase {
    Q_OBJECT
public:
    TF_eDocNFeCancelamento(QObject* owner, platform::data::Query* Q_NFeSelecionada,
                           platform::data::Query* Q_ParametrosVendas, bool pTabRomaneioVisible,
                           std::function<void(TF_eDocNFeCancelamento&)> pProcedure);
    ~TF_eDocNFeCancelamento() override;

    int vReimprime = 0;
    bool vCancelar = false;

protected:
    platform::data::Query* selecao() override { return vQ_NFeSelecionada; }
    platform::data::Query* parametrosVendas() override { return vQ_ParametrosVendas; }
    bool notaFaturamento() override { return vTabRomaneioVisible; }
    void entregar(bool confirmado) override;

private:
    platform::data::Query* vQ_NFeSelecionada;
    platform::data::Query* vQ_ParametrosVendas;
    bool vTabRomaneioVisible;
    std::function<void(TF_eDocNFeCancelamento&)> callback_;
};

// What TF_eDocCancelamento reads of its manager and hands back to it.
struct TManagerCancelamento {
    std::function<platform::data::Query*()> selecao, parametrosVendas;
    std::function<bool()> romaneioOferecido;
    std::function<void(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                       int sequencial_pedido_destino, bool cancelamento_nota)>
        dadosCancelamento;
};

class TF_eDocCancelamento : public TF_eDocCancelamentoBase {
    Q_OBJECT
public:
    TF_eDocCancelamento(QObject* owner, TManagerCancelamento manager);

protected:
    platform::data::Query* selecao() override { return m_.selecao ? m_.selecao() : nullptr; }
    platform::data::Query* parametrosVendas() override { return m_.parametrosVendas ? m_.parametrosVendas() : nullptr; }
    bool notaFaturamento() override { return m_.romaneioOferecido && m_.romaneioOferecido(); }
    void entregar(bool confirmado) override;

private:
    TManagerCancelamento m_;
};

}  // namespace edoc_control
