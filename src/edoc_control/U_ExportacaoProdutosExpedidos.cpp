/*
 * Builds and drives a two-sided screen that moves boxes between a source order (origem) and a
 * destination order (destino). On each side the order number is looked up first on the local link
 * and then on the master, then the item, and the boxes are listed in a grid; the arrow buttons
 * then hand both sides to transferirCaixas. Both sides share the same code, which reaches its
 * edits, query and stored values through a Lado. An order must pass entraPedido and then entraItem
 * before its boxes open, and opening or scrolling either box query refreshes the arrows.
 * SetarPedidoOrigemDestino and DesfazerTransferenciaPedidoOrigemDestino run the same steps from
 * code during an NFe cancellation, where flags on the form relax checks, skip the question and
 * lock the controls.
 */
#include "edoc_control/U_ExportacaoProdutosExpedidos.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QBoxLayout>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

// mostrando() and the destructor compare this pointer with their own object, so another instance
// neither counts as the one on screen nor clears the pointer when destroyed.
TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

// A null result means that no master is configured: the lookups then treat the remote side as "not
// found", while setDb raises an error.
data::Database* bancoMestre() { return data::Database::find(QStringLiteral("MASTER")); }

namespace {

// The boxes of an order; the inspection number comes from the local production tables
// through a calculated field, so that the master's list reads it too.
const char kCaixas[] = R"(SELECT :tipo TIPO,
       L.ID_ITEM_PEDIDO_LOTE,
       L.SEQUENCIAL_ITEM_PEDIDO,
       L.NUMERO_CAIXA,
       L.SEQUENCIAL_PRODUTO,
       L.PESO,
       L.DATA_PRODUCAO,
       L.QUANTIDADE,
       SUBSTR(TO_CHAR(PB.CODIGO_PRODUTO, '00000000') || ' - ' || PB.DESCRICAO_FATURAMENTO, 1, 250) PRODUTO,
       I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO,
       L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO_LOTE L,
       NORVA_VEN.ITEM_PEDIDO I,
       NORVA_VEN.PRODUTO PB,
       NORVA_VEN.PRODUTO PI
 WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO
   AND PB.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
   AND PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND (:codigo_produto = 0 OR PI.CODIGO_PRODUTO = :codigo_produto)
 ORDER BY L.NUMERO_CAIXA)";

// MAX without GROUP BY yields one row even when no box matches, so the caller can read the field
// without testing Eof; the value is then null. The SIF on the box row wins over that of its entry
// lot, and the outer join keeps boxes that have no lot.
const char kSif[] = R"(SELECT MAX(NVL(T.SIF, E.CODIGO_SIF)) CODIGO_SIF
  FROM NORVA_PCP.ITEM_TABELA_PCP T, NORVA_PCP.LOTE_ENTRADA E
 WHERE E.ID_LOTE_ENTRADA(+) = T.ID_LOTE_ENTRADA
   AND T.NUMERO_CAIXA = :numero_caixa)";

// entraPedido appends further AND conditions on P.SITUACAO to this text, so the WHERE clause must
// stay last and the alias P must remain.
const char kPedido[] = R"(SELECT C.RAZAO_SOCIAL
  FROM NORVA_VEN.PEDIDO P, NORVA_FIN.CLIENTE C
 WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
   AND P.SEQUENCIAL_PEDIDO = :sequencial_pedido)";

// A codigo_produto of 0 switches the product filter off, so the query then merely tells whether
// the order has an item at all. The box query uses the same convention.
const char kItem[] = R"(SELECT PR.DESCRICAO_FATURAMENTO DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.PRODUTO PR
 WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND (:codigo_produto = 0 OR PR.CODIGO_PRODUTO = :codigo_produto))";

// A local destination order without items is still found.
const char kItemDestinoLocal[] = R"(SELECT PR.DESCRICAO_FATURAMENTO DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.PEDIDO P, NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.PRODUTO PR
 WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido
   AND I.SEQUENCIAL_PEDIDO(+) = P.SEQUENCIAL_PEDIDO
   AND PR.SEQUENCIAL_PRODUTO(+) = I.SEQUENCIAL_PRODUTO
   AND (:codigo_produto = 0 OR PR.CODIGO_PRODUTO = :codigo_produto))";

// NVL turns missing flags into 0, so that the comparison with 1 in temCompostoOuSimilar works on a
// number.
const char kComposto[] = R"(SELECT NVL(PR.ROMANEIO_COMPOSICAO, 0) ROMANEIO_COMPOSICAO,
       NVL(NORVA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL), 0) COMPOSICAO_VIRTUAL
  FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.PRODUTO PR
 WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)";

// A product counts as similar on either side of a substitution, as the group's product or as the
// one replaced; a single matching item is enough.
const char kSimilar[] = R"(SELECT I.SEQUENCIAL_ITEM_PEDIDO
  FROM NORVA_VEN.ITEM_PEDIDO I
 WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO
   AND (I.SEQUENCIAL_PRODUTO IN (SELECT G.SEQUENCIAL_PRODUTO FROM NORVA_VEN.GRUPO_PRODUTO G)
        OR I.SEQUENCIAL_PRODUTO IN (SELECT G.PRODUTO_SUBSTITUIDO FROM NORVA_VEN.GRUPO_PRODUTO G)))";

// DISTINCT makes fechamentoCancelamento open a product once even when several items of the order
// carry it.
const char kProdutosPedido[] = R"(SELECT DISTINCT PR.CODIGO_PRODUTO, PR.DESCRICAO_FATURAMENTO DESCRICAO
  FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.PRODUTO PR
 WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido)";

// Points a query at the database of the given link; it has to run before Open. A remote link
// without a master raises an error, which is why the lookups test bancoMestre() before coming
// here.
void setDb(data::Query& q, const QString& link) {
    if (link == kRemoto) {
        data::Database* mestre = bancoMestre();
        if (!mestre) throw data::DataError(QStringLiteral("O banco de dados mestre não está configurado."));
        q.SetDatabase(mestre);
    } else {
        // The two box queries are reused from one order to the next, so a master database set
        // earlier has to be dropped before the local name applies.
        q.SetDatabase(nullptr);
        q.DatabaseName = QStringLiteral("Data_Base");
    }
}

// Being noreturn, it lets callers end a branch here without a return; the steps after the call,
// such as storing a new link or opening boxes, do not happen.
[[noreturn]] void erro(const QString& texto) { throw data::DataError(texto); }

// A missing edit reads as 0, the value that stands for "no order" in an order edit and for "all
// items" in an item edit.
double numero(const ui::TNumEdit* e) { return e ? e->Value() : 0; }

}  // namespace

// One side of the screen. The query, link, old order and item sequence are references into the
// form, so assigning through a Lado changes the form itself, and a Lado must not outlive it.
struct TF_ExportacaoProdutosExpedidos::Lado {
    ui::TNumEdit* pedido;
    ui::Label* rotulo;
    ui::TNumEdit* item;
    ui::Label* rotuloItem;
    data::Query& caixas;
    QString& link;
    double& pedidoAntigo;
    double& seqItem;
};

// The braces fill Lado by position: a field added or moved in the struct needs the same change in
// both lists, and two neighbours of equal type, such as the edits or the doubles, would be swapped
// without a compile error if mixed up.
TF_ExportacaoProdutosExpedidos::Lado TF_ExportacaoProdutosExpedidos::lado(bool origem) {
    if (origem)
        return {nedtPedOrigem, lblPedidoOrigem, Edt_ItemOrigem, lb_ItemOrigem, Q_Origem, link_PedidoOrigem, pedidoOrigemAntigo,
                nSeqItemPedidoOrigem};
    return {nedtPedDestino, lblPedidoDestino, Edt_ItemDestino, Lb_ItemDestino, Q_Destino, link_PedidoDestino,
            pedidoDestinoAntigo, nSeqItemPedidoDestino};
}

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(QObject* owner)
    : TF_Single_Form(owner, QStringLiteral("F_ExportacaoProdutosExpedidos")) {
    SetCaption(QStringLiteral("Exportação de Produtos Expedidos"));
    SetClientSize(1180, 600);
    setWindowState(Qt::WindowMaximized);

    auto* corpo = new ui::Panel(this, QStringLiteral("PanelCorpo"));
    ui::setAlign(corpo, ui::Align::Client);
    corpo->SetBevelOuter(ui::BevelKind::None);

    // Creates the controls of one side and stores them in that side's members at the end. Object
    // names differ between the sides, and the findChild calls below rely on them to place the
    // captions just created.
    auto montaLado = [&](bool origem) {
        auto* grupo = new QGroupBox(origem ? QStringLiteral(" Origem ") : QStringLiteral(" Destino "), corpo);
        grupo->setObjectName(origem ? "GroupBoxOrigem" : "GroupBoxDestino");
        auto* painel = new ui::Panel(grupo, origem ? QStringLiteral("PanelOrigem") : QStringLiteral("PanelDestino"));
        painel->SetBevelOuter(ui::BevelKind::None);
        painel->setFixedHeight(62);
        painel->setMinimumWidth(350);
        new ui::Label(painel, origem ? "LabelPedidoOrigem" : "LabelPedidoDestino", QStringLiteral("Pedido"));
        painel->findChild<ui::Label*>(origem ? "LabelPedidoOrigem" : "LabelPedidoDestino")->setGeometry(2, 8, 40, 16);
        auto* pedido = new ui::TNumEdit(painel, origem ? QStringLiteral("nedtPedOrigem") : QStringLiteral("nedtPedDestino"));
        pedido->SetDecimals(0);
        pedido->SetShowSeparator(false);
        ui::setBounds(pedido, 44, 4, 80, 22);
        auto* busca = new ui::SpeedButton(painel, origem ? QStringLiteral("btnPsqPedOrigem") : QStringLiteral("btnPsqPedDestino"),
                                          QStringLiteral("..."));
        ui::setHint(busca, QStringLiteral("Pesquisa assessores"));
        ui::setBounds(busca, 126, 4, 24, 22);
        auto* rotulo = new ui::Label(painel, origem ? QStringLiteral("lblPedidoOrigem") : QStringLiteral("lblPedidoDestino"),
                                     QStringLiteral("-"));
        rotulo->SetAutoSize(false);
        rotulo->setGeometry(156, 8, 190, 16);
        new ui::Label(painel, origem ? "LabelItemOrigem" : "LabelItemDestino", QStringLiteral("Item"));
        painel->findChild<ui::Label*>(origem ? "LabelItemOrigem" : "LabelItemDestino")->setGeometry(2, 38, 40, 16);
        auto* item = new ui::TNumEdit(painel, origem ? QStringLiteral("Edt_ItemOrigem") : QStringLiteral("Edt_ItemDestino"));
        item->SetDecimals(0);
        item->SetShowSeparator(false);
        ui::setBounds(item, 44, 34, 80, 22);
        auto* buscaItem = new ui::SpeedButton(painel, origem ? QStringLiteral("b_item_origem") : QStringLiteral("b_item_destino"),
                                              QStringLiteral("..."));
        ui::setHint(buscaItem, QStringLiteral("Pesquisa assessores"));
        ui::setBounds(buscaItem, 126, 34, 24, 22);
        auto* rotuloItem = new ui::Label(painel, origem ? QStringLiteral("lb_ItemOrigem") : QStringLiteral("Lb_ItemDestino"),
                                         QStringLiteral("<Todos>"));
        rotuloItem->SetAutoSize(false);
        rotuloItem->setGeometry(156, 38, 190, 16);
        auto* grade = new ui::DBGrid(grupo, origem ? QStringLiteral("cxGridOrigem") : QStringLiteral("cxGridDestino"));
        // The grid shows the side's box query, including CODIGO_SIF, which is a calculated field
        // and not a column of the SQL.
        grade->SetDataSource(origem ? &DS_Origem : &DS_Destino);
        grade->SetReadOnly(true);
        // Multiple row selection serves the single arrows, which pass the grids on with the "all"
        // argument false.
        grade->SetMultiSelect(true);
        grade->SetRowSelect(true);
        grade->AddColumn(QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Número Caixa"), 96);
        grade->AddColumn(QStringLiteral("PRODUTO"), QStringLiteral("Produto"), 250);
        grade->AddColumn(QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção"), 92);
        grade->AddColumn(QStringLiteral("PESO"), QStringLiteral("Peso"), 64);
        grade->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde"), 40);
        grade->AddColumn(QStringLiteral("CODIGO_SIF"), QStringLiteral("SIF"), 40);
        grade->AddColumn(QStringLiteral("ID_ITEM_PEDIDO_LOTE"), QStringLiteral("Seq Item Lote"), 88);
        auto* colunas = new QVBoxLayout(grupo);
        colunas->setContentsMargins(6, 4, 6, 6);
        colunas->addWidget(painel);
        colunas->addWidget(grade, 1);
        (origem ? GroupBoxOrigem : GroupBoxDestino) = grupo;
        (origem ? PanelOrigem : PanelDestino) = painel;
        (origem ? nedtPedOrigem : nedtPedDestino) = pedido;
        (origem ? btnPsqPedOrigem : btnPsqPedDestino) = busca;
        (origem ? lblPedidoOrigem : lblPedidoDestino) = rotulo;
        (origem ? Edt_ItemOrigem : Edt_ItemDestino) = item;
        (origem ? b_item_origem : b_item_destino) = buscaItem;
        (origem ? lb_ItemOrigem : Lb_ItemDestino) = rotuloItem;
        (origem ? cxGridOrigem : cxGridDestino) = grade;
    };
    // Both sides must exist before the layout below, because it takes the GroupBoxOrigem and
    // GroupBoxDestino members that this lambda assigns.
    montaLado(true);
    montaLado(false);

    PanelSetas = new ui::Panel(corpo, QStringLiteral("PanelSetas"));
    PanelSetas->SetBevelOuter(ui::BevelKind::None);
    PanelSetas->setFixedSize(52, 140);
    auto* lados = new QHBoxLayout(corpo);
    lados->setContentsMargins(4, 4, 4, 4);
    lados->addWidget(GroupBoxOrigem, 1);
    lados->addWidget(PanelSetas, 0, Qt::AlignVCenter);
    lados->addWidget(GroupBoxDestino, 1);
    // Within the constructor this lambda hides the method of the same name. The arrows start
    // disabled, since neither box query is open yet; they are 28 high and placed 34 apart, so the
    // last one ends at 102 + 28 = 130 within the panel's 140.
    auto seta = [this](const char* nome, const char* texto, const char* dica, int y) {
        auto* b = new ui::SpeedButton(PanelSetas, QString::fromLatin1(nome), QString::fromUtf8(texto));
        ui::setHint(b, QString::fromUtf8(dica));
        b->setGeometry(6, y, 40, 28);
        b->setEnabled(false);
        return b;
    };
    btnOrigemDestino = seta("btnOrigemDestino", ">", "Insere o registro selecionado", 0);
    btnOrigemDestinoTodos = seta("btnOrigemDestinoTodos", ">>", "Insere todos registros", 34);
    btnDestinoOrigem = seta("btnDestinoOrigem", "<", "Retorna o registro selecionado", 68);
    btnDestinoOrigemTodos = seta("btnDestinoOrigemTodos", "<<", "Retorna todos registros", 102);

    // The SQL text is set once here; abreCaixas later changes only the database and the
    // parameters.
    for (data::Query* q : {&Q_Origem, &Q_Destino}) {
        q->SQL.SetText(QString::fromUtf8(kCaixas));
        q->AddCalculatedField(QStringLiteral("CODIGO_SIF"), data::FieldType::Float);
        // Runs one extra query for each calculation of a row, so long box lists cost as many
        // lookups. It does not go through setDb, so the link of the boxes has no influence on
        // where the SIF is read.
        q->OnCalcFields = [](data::DataSet& ds) {
            data::Query sif;
            sif.SQL.SetText(QString::fromUtf8(kSif));
            sif.ParamByName(QStringLiteral("numero_caixa")).SetAsString(ds.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString());
            sif.Open();
            ds.FieldByName(QStringLiteral("CODIGO_SIF")).setValue(sif.Fields(0).value());
        };
        // The display format is set again after each opening, and the arrows are recalculated
        // because they depend on whether both queries are open and hold boxes.
        q->AfterOpen = [this](data::DataSet& ds) {
            ds.FieldByName(QStringLiteral("PESO")).DisplayFormat = QStringLiteral("##,###,##0.0");
            habilitarBotoesTransferencia();
        };
        q->AfterScroll = [this](data::DataSet&) { habilitarBotoesTransferencia(); };
    }

    OnShow = [this](QObject* s) { FormShow(s); };
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    nedtPedOrigem->OnExit = [this](QObject* s) { nedtPedOrigemExit(s); };
    nedtPedDestino->OnExit = [this](QObject* s) { nedtPedDestinoExit(s); };
    Edt_ItemOrigem->OnExit = [this](QObject* s) { Edt_ItemOrigemExit(s); };
    Edt_ItemDestino->OnExit = [this](QObject* s) { Edt_ItemDestinoExit(s); };
    btnPsqPedOrigem->OnClick = [this](QObject* s) { btnPsqPedOrigemClick(s); };
    btnPsqPedDestino->OnClick = [this](QObject* s) { btnPsqPedDestinoClick(s); };
    b_item_origem->OnClick = [this](QObject* s) { b_item_origemClick(s); };
    b_item_destino->OnClick = [this](QObject* s) { b_item_destinoClick(s); };
    btnOrigemDestino->OnClick = [this](QObject* s) { btnOrigemDestinoClick(s); };
    btnOrigemDestinoTodos->OnClick = [this](QObject* s) { btnOrigemDestinoTodosClick(s); };
    btnDestinoOrigem->OnClick = [this](QObject* s) { btnDestinoOrigemClick(s); };
    btnDestinoOrigemTodos->OnClick = [this](QObject* s) { btnDestinoOrigemTodosClick(s); };
    // F3 in an order or item edit runs its search.
    auto f3 = [](ui::TNumEdit* e, ui::SpeedButton* b) {
        // Testing isEnabled keeps the key in step with the button: once FormShow locks the order
        // searches, F3 does nothing there either.
        e->OnKeyDown = [b](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && b->isEnabled()) b->Click();
        };
    };
    f3(nedtPedOrigem, btnPsqPedOrigem);
    f3(nedtPedDestino, btnPsqPedDestino);
    f3(Edt_ItemOrigem, b_item_origem);
    f3(Edt_ItemDestino, b_item_destino);
}

// The global pointer is cleared only if it refers to this object, so destroying another instance
// leaves it alone.
TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() {
    if (F_ExportacaoProdutosExpedidos == this) F_ExportacaoProdutosExpedidos = nullptr;
}

// Guards the setFocus calls and the focus jump to the destination: the undo path runs the same
// checks without showing the form.
bool TF_ExportacaoProdutosExpedidos::mostrando() const {
    return F_ExportacaoProdutosExpedidos == this && isVisible();
}

void TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit(QObject*) { entraPedido(true); }
void TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit(QObject*) { entraPedido(false); }
void TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit(QObject*) { entraItem(true); }
void TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit(QObject*) { entraItem(false); }

// Validates the order number of one side and remembers which link it was found on. The customer
// lookup runs only when the number is neither 0 nor the one accepted last; a new number first
// closes the boxes and clears the link, so nothing of the previous order remains if the lookup
// fails.
void TF_ExportacaoProdutosExpedidos::entraPedido(bool origem) {
    Lado l = lado(origem);
    const double pedido = numero(l.pedido);
    if (pedido == 0) {
        l.rotulo->SetCaption(QStringLiteral("-"));
    } else if (pedido != l.pedidoAntigo) {
        l.caixas.Close();
        l.link.clear();
        QString sql = QString::fromUtf8(kPedido);
        // An order in situation 'F' is refused as source, except during an NFe cancellation. A
        // destination is refused in 'F' and also in 'C', whatever the mode.
        if (origem && !executandoCancelamentoNFe) sql += QStringLiteral("\n   AND P.SITUACAO <> 'F'");
        if (!origem) sql += QStringLiteral("\n   AND P.SITUACAO NOT IN ('F', 'C')");
        // An invalid QVariant means "not found"; a found order yields a valid one even if the
        // customer name is empty. Without a master the remote lookup also ends as "not found" and
        // so leads to the message below, not to the error of setDb.
        auto procura = [&](const QString& link) -> QVariant {
            if (link == kRemoto && !bancoMestre()) return {};
            data::Query q;
            setDb(q, link);
            q.SQL.SetText(sql);
            q.ParamByName(QStringLiteral("sequencial_pedido")).SetAsFloat(pedido);
            q.Open();
            if (q.Eof()) return {};
            return q.Fields(0).AsString();
        };
        // Local goes first, so an order number present in both databases resolves to the local one
        // and the master is not asked.
        QVariant cliente = procura(kLocal);
        QString link = kLocal;
        if (!cliente.isValid()) {
            cliente = procura(kRemoto);
            link = kRemoto;
        }
        if (!cliente.isValid()) {
            // The caption and focus must be set before erro, which throws. The old number is not
            // updated on this path, so leaving the edit again with the same wrong number repeats
            // the lookup and the message.
            l.rotulo->SetCaption(QString());
            if (mostrando()) l.pedido->setFocus();
            erro(origem ? QStringLiteral("Pedido Inexistente ou já Faturado!")
                        : QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!"));
        }
        l.rotulo->SetCaption(cliente.toString());
        l.link = link;
    }
    // Stored for 0 as well: entering 500, clearing the edit and entering 500 again looks the order
    // up anew, because the old value is 0 by then.
    l.pedidoAntigo = pedido;
    // Stands outside the lookup branch, so leaving the destination again with an unchanged number
    // still runs into this comparison.
    if (!origem && numero(nedtPedDestino) == numero(nedtPedOrigem)) {
        if (mostrando()) nedtPedDestino->setFocus();
        erro(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"));
    }
}

// Returns true if either condition holds, and reports them separately through the pointers, which
// may be null when the caller needs only the combined answer.
bool TF_ExportacaoProdutosExpedidos::temCompostoOuSimilar(double pedido, const QString& link, bool* composto, bool* similar) {
    data::Query q;
    setDb(q, link);
    q.SQL.SetText(QString::fromUtf8(kComposto));
    q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
    q.Open();
    const bool c = !q.Eof() && (q.FieldByName(QStringLiteral("ROMANEIO_COMPOSICAO")).AsFloat() == 1 ||
                                q.FieldByName(QStringLiteral("COMPOSICAO_VIRTUAL")).AsFloat() == 1);
    data::Query s;
    setDb(s, link);
    s.SQL.SetText(QString::fromUtf8(kSimilar));
    s.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
    s.Open();
    const bool sim = !s.Eof();
    if (composto) *composto = c;
    if (similar) *similar = sim;
    return c || sim;
}

// Reopens the box list of one side with the order and item now in the edits. The query is closed
// before its database and parameters change; Open then triggers AfterOpen, which updates the
// arrows. The link also travels in each row as TIPO.
void TF_ExportacaoProdutosExpedidos::abreCaixas(bool origem, const QString& link) {
    Lado l = lado(origem);
    l.caixas.Close();
    setDb(l.caixas, link);
    l.caixas.ParamByName(QStringLiteral("tipo")).SetAsString(link);
    l.caixas.ParamByName(QStringLiteral("sequencial_pedido")).SetAsFloat(numero(l.pedido));
    l.caixas.ParamByName(QStringLiteral("codigo_produto")).SetAsFloat(numero(l.item));
    l.caixas.Open();
}

// Validates the item of one side and opens its boxes. An item code of 0 means the whole order, and
// without an order nothing happens. Errors leave by exception before abreCaixas, so the boxes are
// not reopened for a refused item.
void TF_ExportacaoProdutosExpedidos::entraItem(bool origem) {
    Lado l = lado(origem);
    const double pedido = numero(l.pedido);
    if (pedido == 0) return;
    const double codigo = numero(l.item);
    auto procura = [&](const QString& link, QString& descricao, double& seq) {
        if (link == kRemoto && !bancoMestre()) return false;
        data::Query q;
        setDb(q, link);
        // Only a local destination may be an order without items: the outer joins then return one
        // row with empty columns, giving sequence 0. A nonzero product code rejects that row,
        // because the empty code does not match it.
        q.SQL.SetText(QString::fromUtf8(!origem && link == kLocal ? kItemDestinoLocal : kItem));
        q.ParamByName(QStringLiteral("sequencial_pedido")).SetAsFloat(pedido);
        q.ParamByName(QStringLiteral("codigo_produto")).SetAsFloat(codigo);
        q.Open();
        if (q.Eof()) return false;
        descricao = q.FieldByName(QStringLiteral("DESCRICAO")).AsString();
        seq = q.FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).AsFloat();
        return true;
    };
    QString descricao;
    double seq = 0;
    QString link = kLocal;
    // The link on which the item is found decides which database the boxes are read from, again
    // with local before remote.
    if (!procura(kLocal, descricao, seq)) {
        link = kRemoto;
        if (!procura(kRemoto, descricao, seq)) {
            l.rotuloItem->SetCaption(QString());
            if (mostrando()) l.item->setFocus();
            erro(QStringLiteral("Item Pedido inexistente!"));
        }
    }
    if (codigo != 0) {
        l.rotuloItem->SetCaption(descricao);
        l.seqItem = seq;
    } else {
        // A source order with composite or similar products cannot be opened as a whole; its items
        // must be moved one at a time. The destination is not subject to this check.
        if (origem) {
            bool composto = false, similar = false;
            temCompostoOuSimilar(pedido, link, &composto, &similar);
            auto recusa = [&](const QString& texto) {
                l.rotuloItem->SetCaption(QString());
                if (mostrando()) l.item->setFocus();
                erro(texto);
            };
            if (composto)
                recusa(QStringLiteral("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!"));
            if (similar)
                recusa(QStringLiteral("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!"));
        }
        l.rotuloItem->SetCaption(QStringLiteral("<Todos>"));
        // Sequence 0 stands for "all items" and is what the arrows pass on when this side receives
        // the boxes.
        l.seqItem = 0;
    }
    abreCaixas(origem, link);
    // Moves on to the destination order once the source boxes are open; the check avoids touching
    // the focus while the form is hidden.
    if (origem && mostrando()) nedtPedDestino->setFocus();
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick(QObject*) {
    const QString sql = QStringLiteral(
        "SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. Pedido\", P.DATA_EMISSAO \"Data Emissão\", "
        "C.RAZAO_SOCIAL \"Cliente\" FROM NORVA_VEN.PEDIDO P, NORVA_FIN.CLIENTE C "
        "WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE") +
                        (executandoCancelamentoNFe ? QString() : QStringLiteral(" AND P.SITUACAO <> 'F'"));
    // A null or invalid result leaves the edit unchanged. Otherwise the exit handler is called
    // directly, so a chosen order goes through the same checks as a typed one. The other three
    // searches work the same way.
    const QVariant v = framework::F_PesquisaGlobal2->Open(sql, 1, 1, 4, framework::pgWordSearch);
    if (v.isNull() || !v.isValid()) return;
    nedtPedOrigem->SetValue(v.toDouble());
    nedtPedOrigemExit(nedtPedOrigem);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick(QObject*) {
    const QString sql = QStringLiteral(
        "SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_EMISSAO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\" "
        "FROM NORVA_VEN.PEDIDO P, NORVA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND P.SITUACAO <> 'F'");
    const QVariant v = framework::F_PesquisaGlobal2->Open(sql, 1, 1, 4, framework::pgWordSearch);
    if (v.isNull() || !v.isValid()) return;
    nedtPedDestino->SetValue(v.toDouble());
    nedtPedDestinoExit(nedtPedDestino);
}

namespace {
// The item search over an order's items: the order goes into the text as a formatted number,
// the dialog taking SQL text only.
QString sqlItens(double pedido) {
    // The cast to an integer keeps the number in plain digits: as a double, 1234567 would come out
    // of QString::number as 1.23457e+06. Any fraction is cut off.
    return QStringLiteral(
               "SELECT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO_FATURAMENTO \"Descrição\" "
               "FROM NORVA_VEN.ITEM_PEDIDO I, NORVA_VEN.PRODUTO PR "
               "WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = ") +
           QString::number(static_cast<qint64>(pedido));
}
}  // namespace

void TF_ExportacaoProdutosExpedidos::b_item_origemClick(QObject*) {
    const QVariant v = framework::F_PesquisaGlobal2->Open(sqlItens(numero(nedtPedOrigem)), 1, 1, 4, framework::pgWordSearch);
    if (v.isNull() || !v.isValid()) return;
    Edt_ItemOrigem->SetValue(v.toDouble());
    Edt_ItemOrigemExit(Edt_ItemOrigem);
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick(QObject*) {
    const QVariant v = framework::F_PesquisaGlobal2->Open(sqlItens(numero(nedtPedDestino)), 1, 1, 4, framework::pgWordSearch);
    if (v.isNull() || !v.isValid()) return;
    Edt_ItemDestino->SetValue(v.toDouble());
    Edt_ItemDestinoExit(Edt_ItemDestino);
}

// An arrow needs boxes on the side it takes from, but on the other side only an open query, which
// may be empty. With three boxes in the source and an empty open destination, the two arrows to
// the destination are enabled and the two back are not.
void TF_ExportacaoProdutosExpedidos::habilitarBotoesTransferencia() {
    const bool origemAberta = Q_Origem.Active(), destinoAberto = Q_Destino.Active();
    const bool origemComCaixas = origemAberta && !Q_Origem.IsEmpty();
    const bool destinoComCaixas = destinoAberto && !Q_Destino.IsEmpty();
    btnOrigemDestino->setEnabled(origemComCaixas && destinoAberto);
    btnOrigemDestinoTodos->setEnabled(origemComCaixas && destinoAberto);
    btnDestinoOrigem->setEnabled(destinoComCaixas && origemAberta);
    btnDestinoOrigemTodos->setEnabled(destinoComCaixas && origemAberta);
}

void TF_ExportacaoProdutosExpedidos::seta(bool paraDestino, double todos) {
    const bool semPergunta = todos != 0 && executandoCancelamentoNFe;
    if (!semPergunta) {
        const QString pergunta =
            todos != 0 ? QStringLiteral("Deseja transferir todas caixas e atualizar as quantidades dos itens de pedido origem/destino ?")
                       : QStringLiteral(
                             "Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?");
        if (ui::application().MessageBox(pergunta, QStringLiteral(".:: Confirmação ::."), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
            ui::IDYES)
            return;
    }
    // Stored only after the confirmation and before the transfer, so an answer other than yes
    // leaves the previous value in place.
    nTodos = todos;
    // Source and target trade places for the way back: grids, orders and links are all swapped,
    // and the item sequence is the one of the receiving side.
    if (paraDestino)
        transferirCaixas(*cxGridOrigem, *cxGridDestino, numero(nedtPedOrigem), numero(nedtPedDestino), nSeqItemPedidoDestino,
                         link_PedidoOrigem, link_PedidoDestino, todos != 0);
    else
        transferirCaixas(*cxGridDestino, *cxGridOrigem, numero(nedtPedDestino), numero(nedtPedOrigem), nSeqItemPedidoOrigem,
                         link_PedidoDestino, link_PedidoOrigem, todos != 0);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick(QObject*) { seta(true, 0); }
void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick(QObject*) { seta(true, 1); }
void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick(QObject*) { seta(false, 0); }
void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick(QObject*) { seta(false, 2); }

// Prepares a cancellation for two known orders; if either is 0 nothing happens. The edits are
// filled without their exit handlers, and the validation follows in FormShow, which handles
// nonzero orders itself.
void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino) {
    if (AOrigem == 0 || ADestino == 0) return;
    // Set before the orders are validated, since entraPedido would otherwise refuse a source order
    // in situation 'F'.
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    nedtPedOrigem->SetValue(AOrigem);
    nedtPedDestino->SetValue(ADestino);
    Edt_ItemOrigem->SetValue(0);
    Edt_ItemDestino->SetValue(0);
    // Must be known before ShowModal, because FormShow uses it to choose between moving everything
    // at once and leaving the work item by item. Only the local link is consulted.
    vSimilarComposicao = temCompostoOuSimilar(AOrigem, kLocal);
    if (!vDesfazerTransferenciaPedido && F_ExportacaoProdutosExpedidos) F_ExportacaoProdutosExpedidos->ShowModal();
}

void TF_ExportacaoProdutosExpedidos::FormShow(QObject* Sender) {
    TF_Single_Form::FormShow(Sender);
    // Opening the box queries further down can enable the arrows again through AfterOpen.
    for (auto* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos}) b->setEnabled(false);
    for (bool origem : {true, false}) {
        ui::TNumEdit* e = lado(origem).pedido;
        if (numero(e) != 0) {
            // The order edit is locked only after validation succeeds; if entraPedido throws, the
            // edit stays open for correction.
            entraPedido(origem);
            e->setEnabled(false);
        }
    }
    if (executandoCancelamentoNFe && !vDesfazerTransferenciaPedido) {
        if (!vSimilarComposicao) {
            Edt_ItemOrigem->setEnabled(true);
            Edt_ItemOrigem->SetValue(0);
            // Both sides have to be open before the transfer; with item 0 this lists the boxes of
            // the complete orders.
            entraItem(true);
            Edt_ItemDestino->setEnabled(true);
            Edt_ItemDestino->SetValue(0);
            entraItem(false);
            btnOrigemDestinoTodos->setEnabled(true);
            // Runs the "all" transfer at once and without a question, provided the source still
            // has boxes.
            if (Q_Origem.Active() && !Q_Origem.IsEmpty()) btnOrigemDestinoTodos->Click();
        }
        // After the automatic transfer the screen is locked. With composite or similar products it
        // is opened instead for moving item by item, which also undoes the locking of the order
        // edits above. btnOrigemDestino is not in the list, but it sits on PanelSetas and is
        // disabled together with it.
        const bool porItem = vSimilarComposicao;
        for (QWidget* w : std::initializer_list<QWidget*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino, PanelOrigem,
                                                         PanelDestino, PanelSetas, btnDestinoOrigemTodos, btnDestinoOrigem,
                                                         btnOrigemDestinoTodos, b_item_origem, b_item_destino})
            w->setEnabled(porItem);
        // The order searches stay locked in both cases, as the orders were given by the caller.
        btnPsqPedOrigem->setEnabled(false);
        btnPsqPedDestino->setEnabled(false);
    }
}

// Finds out whether the source order has been emptied and leaves the answer in
// vFinalizadaTransferencia, reading the boxes again from the database.
void TF_ExportacaoProdutosExpedidos::fechamentoCancelamento() {
    vFinalizadaTransferencia = false;
    if (vSimilarComposicao) {
        data::Query q;
        q.SQL.SetText(QString::fromUtf8(kProdutosPedido));
        q.ParamByName(QStringLiteral("sequencial_pedido")).SetAsFloat(numero(nedtPedOrigem));
        q.Open();
        // An order without products does not count as finished. After that a single product with
        // boxes decides: if product 10 has none and product 20 has three, the flag falls to false
        // at 20 and later products cannot raise it again.
        vFinalizadaTransferencia = !q.Eof();
        for (; !q.Eof(); q.Next()) {
            Edt_ItemOrigem->SetValue(q.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsFloat());
            // The products are opened one by one because entraItem refuses item 0 for a source
            // order of this kind.
            entraItem(true);
            if (!Q_Origem.IsEmpty()) vFinalizadaTransferencia = false;
        }
    } else {
        Edt_ItemOrigem->SetValue(0);
        // Goes straight to the box query, without the item checks of entraItem, and falls back to
        // the local link if no order lookup has set one.
        abreCaixas(true, link_PedidoOrigem.isEmpty() ? kLocal : link_PedidoOrigem);
        vFinalizadaTransferencia = Q_Origem.IsEmpty();
    }
}

void TF_ExportacaoProdutosExpedidos::FormClose(QObject*, ui::CloseAction&) {
    // The check is made only in a cancellation with a source order; the close action is left as it
    // came.
    if (executandoCancelamentoNFe && numero(nedtPedOrigem) != 0) fechamentoCancelamento();
}

// Moves the boxes back from destination to source without showing the form. It answers true when
// an order is 0, as there is nothing to undo, and false only when composite or similar products
// still leave boxes in the destination.
bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) {
    if (AOrigem == 0 || ADestino == 0) return true;
    // Must be set before SetarPedidoOrigemDestino, which would otherwise open the modal form, and
    // before FormShow, which would otherwise transfer the boxes forward again.
    vDesfazerTransferenciaPedido = true;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    for (QWidget* w : std::initializer_list<QWidget*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino})
        w->setEnabled(true);
    Edt_ItemOrigem->SetValue(0);
    Edt_ItemDestino->SetValue(0);
    // Called by hand because the form is not shown here; it validates both orders and fills their
    // links, which the transfer needs.
    FormShow(this);
    // These orders are not moved back automatically: the user has to return the boxes item by
    // item, and the undo goes on only once the destination holds none.
    if (vSimilarComposicao) {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM NORVA_VEN.ITEM_PEDIDO_LOTE L, NORVA_VEN.ITEM_PEDIDO I "
                                     "WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO AND I.SEQUENCIAL_PEDIDO = :1"));
        q.ParamByName(QStringLiteral("1")).SetAsFloat(ADestino);
        q.Open();
        // COUNT returns one row in any case, so no Eof test is needed.
        if (q.Fields(0).AsFloat() > 0) {
            ui::MessageDlg(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                                          "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                                          "Expedição\" de todos os Pedidos de Destino"),
                           ui::MsgDlgType::Error, ui::mbOK);
            return false;
        }
        return true;
    }
    // Both sides are opened as whole orders first; the click then runs the complete transfer back,
    // without a question because the cancellation flag is set.
    entraItem(true);
    entraItem(false);
    btnDestinoOrigemTodos->setEnabled(true);
    btnDestinoOrigemTodos->Click();
    return true;
}

}  // namespace edoc_control
