/*
 * Builds a screen with three grids, for vehicles, orders not yet on a romaneio and the stops of
 * one route, and leaves the exchange with Ravex to a TF_IntegracaoMonitoramentoViagens object it
 * owns. The constructor only sets up SQL, controls and connections; the data is loaded when the
 * form is shown. Button handlers pass input to that object through its fields or through a
 * selection table, call its handler of the same name, then refresh the grids where needed.
 * vRomaneioRota ties the stops on display to the route that a cancel acts on.
 */
#include "integrations/U_IntegracaoPedidosRoteirizacao.h"

#include "framework/U_NORVA.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Guard.h"

namespace integrations {

using platform::data::Query;
using namespace platform::ui;

// Holds the form constructed last: each constructor overwrites it, and the destructor clears it
// only when it still points to the form being destroyed.
TF_IntegracaoPedidosRoteirizacao* F_IntegracaoPedidosRoteirizacao = nullptr;

namespace {

// Object names are read as Latin-1 but captions as UTF-8, because captions such as "Veículos"
// carry accents.
Label* titulo(QWidget* pai, const char* nome, const char* texto)
{
    auto* l = new Label(pai, QString::fromLatin1(nome), QString::fromUtf8(texto));
    setAlign(l, Align::Top, 20);
    return l;
}

DBGrid* grade(QWidget* pai, const char* nome, platform::data::DataSource* ds)
{
    auto* g = new DBGrid(pai, QString::fromLatin1(nome));
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    g->SetRowSelect(true);
    setAlign(g, Align::Client);
    return g;
}

// Positions are absolute, so a change of width means moving the buttons to the right of it. With
// the gap of 8 used here, a button at 136 that is 120 wide ends at 256 and the next one starts at
// 264.
Button* botao(QWidget* pai, const char* nome, const char* caption, int esquerda, int largura = 120)
{
    auto* b = new Button(pai, QString::fromLatin1(nome), QString::fromUtf8(caption));
    b->setGeometry(esquerda, 8, largura, 28);
    return b;
}

}  // namespace

TF_IntegracaoPedidosRoteirizacao::TF_IntegracaoPedidosRoteirizacao(QObject* owner, int ACodigoEmpresa)
    : Form(owner, QStringLiteral("F_IntegracaoPedidosRoteirizacao")), vCodigoEmpresa(ACodigoEmpresa)
{
    SetCaption(QStringLiteral("Integração Roteirização"));
    SetClientSize(980, 640);
    F_IntegracaoPedidosRoteirizacao = this;

    // This query has no parameters, which is why FormShow opens it directly and not through
    // reabre. The left join keeps vehicles that have no fleet type.
    Q_Veiculos.SQL.Add("select e.codigo_equipamento codigo, e.numero_placa placa, tf.descricao tipo_frota,");
    Q_Veiculos.SQL.Add("       e.id_integracao_ravex id_ravex");
    Q_Veiculos.SQL.Add("  from norva_fro.equipamento e");
    Q_Veiculos.SQL.Add("  left join norva_fro.tipo_frota tf on tf.codigo_tipo = e.tipo_frota");
    Q_Veiculos.SQL.Add(" where e.ativo_inativo = 'A' and e.codigo_equipamento is not null");
    Q_Veiculos.SQL.Add(" order by e.codigo_equipamento");

    Q_Pedidos.SQL.Add("select p.sequencial_pedido, c.razao_social, tc.descricao descricao_tipo_cliente,");
    // The city of the delivery place wins; the customer's own city is used when the order has no
    // delivery place or that place has no city.
    Q_Pedidos.SQL.Add("       nvl(cle.descricao, cc.descricao) cidade, p.id_integracao_ravex id_ravex");
    Q_Pedidos.SQL.Add("  from norva_ven.pedido p");
    Q_Pedidos.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)");
    Q_Pedidos.SQL.Add("  left join norva_fin.tipo_cliente tc on tc.sequencial_tipo_cliente = c.sequencial_tipo_cliente");
    Q_Pedidos.SQL.Add("  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega");
    Q_Pedidos.SQL.Add("  left join norva_fin.cidade cle on cle.id_cidade = le.id_cidade");
    Q_Pedidos.SQL.Add("  left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade");
    Q_Pedidos.SQL.Add(" where p.codigo_empresa = :codigo_empresa and p.sequencial_romaneio is null");
    // The nvl keeps orders whose situacao is null: a null compared with "not in" is never true, so
    // those rows would otherwise vanish from the list.
    Q_Pedidos.SQL.Add("   and nvl(p.situacao, ' ') not in ('C', 'R')");
    Q_Pedidos.SQL.Add(" order by p.sequencial_pedido");

    // Stops as Ravex ordered them; orders of one loading order by number.
    Q_Paradas.SQL.Add("select rp.ordem_carregamento ordem, rp.sequencial_pedido, c.razao_social,");
    Q_Paradas.SQL.Add("       nvl(cle.descricao, cc.descricao) cidade, rp.placa");
    Q_Paradas.SQL.Add("  from norva_ven.romaneio r");
    // An inner join, so a romaneio that has no routing return linked to it shows no stops.
    Q_Paradas.SQL.Add("  join norva_ven.retorno_roteirizador_pedido rp on rp.id_retorno_roteirizador = r.id_retorno_roteirizador");
    Q_Paradas.SQL.Add("  join norva_ven.pedido p on p.sequencial_pedido = rp.sequencial_pedido");
    Q_Paradas.SQL.Add("  join norva_fin.cliente c on c.codigo_cliente = nvl(p.codigo_cliente_remessa, p.codigo_cliente)");
    Q_Paradas.SQL.Add("  left join norva_fin.local_entrega le on le.id_local_entrega = p.id_local_entrega");
    Q_Paradas.SQL.Add("  left join norva_fin.cidade cle on cle.id_cidade = le.id_cidade");
    Q_Paradas.SQL.Add("  left join norva_fin.cidade cc on cc.id_cidade = c.id_cidade");
    Q_Paradas.SQL.Add(" where r.codigo_empresa = :codigo_empresa and r.sequencial_romaneio = :sequencial_romaneio");
    Q_Paradas.SQL.Add(" order by rp.ordem_carregamento, rp.sequencial_pedido");

    Q_Parametros.SQL.Add("select frete_padrao from norva_ven.parametros where codigo_empresa = :codigo_empresa");

    auto* barra = new Panel(this, QStringLiteral("pnlBotoes"));
    setAlign(barra, Align::Bottom, 44);
    btnEnviaCarga = botao(barra, "btnEnviaCarga", "Envia Carga", 8);
    btnEnviaPedidos = botao(barra, "btnEnviaPedidos", "Envia Pedidos", 136);
    btnProcessaRetorno = botao(barra, "btnProcessaRetorno", "Processa Retorno", 264, 140);
    btnCancelaRota = botao(barra, "btnCancelaRota", "Cancelar Rotas", 412);
    B_Sair = botao(barra, "B_Sair", "&Sair", 860, 110);

    auto* esquerda = new Panel(this, QStringLiteral("pnlVeiculos"));
    setAlign(esquerda, Align::Left, 300);
    titulo(esquerda, "lblVeiculos", "Veículos");
    grdVeiculos = grade(esquerda, "grdVeiculos", &DS_Veiculos);
    // Column names must match the aliases in the SQL above; renaming an alias there means changing
    // it here too.
    grdVeiculos->AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 60);
    grdVeiculos->AddColumn(QStringLiteral("PLACA"), QStringLiteral("Placa"), 80);
    grdVeiculos->AddColumn(QStringLiteral("TIPO_FROTA"), QStringLiteral("Tipo de Frota"), 140);

    auto* progresso = new Panel(this, QStringLiteral("pnlProgresso"));
    setAlign(progresso, Align::Bottom, 150);
    titulo(progresso, "lblProgresso", "Progresso");
    monitoramento = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
    monitoramento->vCodigoEmpresa = ACodigoEmpresa;
    // The memo is moved into this form's panel, so what the monitoring object writes to it appears
    // here. Members are destroyed before the base class deletes child widgets, so the monitoring
    // object goes while the panel still exists.
    monitoramento->memoRetorno->setParent(progresso);
    setAlign(monitoramento->memoRetorno, Align::Client);

    auto* paradas = new Panel(this, QStringLiteral("pnlParadas"));
    setAlign(paradas, Align::Bottom, 170);
    titulo(paradas, "lblParadas", "Paradas da Rota");
    grdParadas = grade(paradas, "grdParadas", &DS_Paradas);
    grdParadas->AddColumn(QStringLiteral("ORDEM"), QStringLiteral("Parada"), 60);
    grdParadas->AddColumn(QStringLiteral("SEQUENCIAL_PEDIDO"), QStringLiteral("Pedido"), 80);
    grdParadas->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Cliente"), 260);
    grdParadas->AddColumn(QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 160);
    grdParadas->AddColumn(QStringLiteral("PLACA"), QStringLiteral("Placa"), 80);

    auto* pedidos = new Panel(this, QStringLiteral("pnlPedidos"));
    setAlign(pedidos, Align::Client);
    titulo(pedidos, "lblPedidos", "Pedidos sem Romaneio");
    grdPedidos = grade(pedidos, "grdPedidos", &DS_Pedidos);
    // btnEnviaPedidosClick sends every selected row, so this grid alone allows more than one.
    grdPedidos->SetMultiSelect(true);
    grdPedidos->AddColumn(QStringLiteral("SEQUENCIAL_PEDIDO"), QStringLiteral("Pedido"), 80);
    grdPedidos->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Cliente"), 230);
    grdPedidos->AddColumn(QStringLiteral("DESCRICAO_TIPO_CLIENTE"), QStringLiteral("Tipo de Cliente"), 120);
    grdPedidos->AddColumn(QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 120);
    grdPedidos->AddColumn(QStringLiteral("ID_RAVEX"), QStringLiteral("Id Ravex"), 80);

    // Passing this as the context object makes Qt drop the connections when the form is destroyed,
    // so the lambdas cannot run on a dead form.
    QObject::connect(btnEnviaCarga, &QPushButton::clicked, this, guarded([this] { btnEnviaCargaClick(btnEnviaCarga); }));
    QObject::connect(btnEnviaPedidos, &QPushButton::clicked, this, guarded([this] { btnEnviaPedidosClick(btnEnviaPedidos); }));
    QObject::connect(btnProcessaRetorno, &QPushButton::clicked, this, guarded([this] { btnProcessaRetornoClick(btnProcessaRetorno); }));
    QObject::connect(btnCancelaRota, &QPushButton::clicked, this, guarded([this] { btnCancelaRotaClick(btnCancelaRota); }));
    QObject::connect(B_Sair, &QPushButton::clicked, this, guarded([this] { Close(); }));
    OnShow = [this](QObject* s) { FormShow(s); };
}

TF_IntegracaoPedidosRoteirizacao::~TF_IntegracaoPedidosRoteirizacao()
{
    if (F_IntegracaoPedidosRoteirizacao == this) F_IntegracaoPedidosRoteirizacao = nullptr;
}

// Serves queries whose one parameter is codigo_empresa. Q_Paradas also needs a romaneio and goes
// through MostraParadas. Reopening does not keep the current row; a caller that needs it must save
// it first.
void TF_IntegracaoPedidosRoteirizacao::reabre(Query& q)
{
    q.Close();
    q.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    q.Open();
}

void TF_IntegracaoPedidosRoteirizacao::FormShow(QObject*)
{
    Q_Veiculos.Close();
    Q_Veiculos.Open();
    reabre(Q_Pedidos);
    reabre(Q_Parametros);
    monitoramento->FormShow(nullptr);
    // Reloads the route last shown, so hiding and showing the form again keeps the same stops.
    MostraParadas(vRomaneioRota);
}

// Takes the code from the current row of the vehicle grid's query, and throws when the query is
// closed or has no rows, so callers never get a made-up code.
double TF_IntegracaoPedidosRoteirizacao::codigoEquipamento() const
{
    if (!Q_Veiculos.Active() || Q_Veiculos.IsEmpty()) throw std::runtime_error("Nenhum veículo selecionado.");
    return Q_Veiculos.FieldByName("CODIGO").AsFloat();
}

// Has a side effect: it moves the current row of Q_Pedidos, and with it the position in the order
// grid. Returns an empty string when no orders are loaded.
QString TF_IntegracaoPedidosRoteirizacao::descricaoTipoCliente(double ASequencialPedido)
{
    if (!Q_Pedidos.Active() || Q_Pedidos.IsEmpty()) return {};
    // The order being sent becomes the current row, so that its own customer's type is named.
    const int pedido = Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").Index();
    for (int i = 0, n = Q_Pedidos.RecordCount(); i < n; ++i)
        if (Q_Pedidos.RowValue(i, pedido).toDouble() == ASequencialPedido) {
            // RowValue counts rows from 0 and SetRecNo from 1: an order found at i = 3 is record
            // 4.
            Q_Pedidos.SetRecNo(i + 1);
            break;
        }
    return Q_Pedidos.FieldByName("DESCRICAO_TIPO_CLIENTE").AsString();
}

// Gives an empty string when the parameters query is closed or the company has no row in it.
QString TF_IntegracaoPedidosRoteirizacao::fretePadrao() const
{
    return Q_Parametros.Active() && !Q_Parametros.IsEmpty() ? Q_Parametros.FieldByName("FRETE_PADRAO").AsString() : QString();
}

// Stores the romaneio before querying, because btnCancelaRotaClick later uses vRomaneioRota to
// find the route to cancel. Load stops through this method so that the two stay in step.
void TF_IntegracaoPedidosRoteirizacao::MostraParadas(double ASequencialRomaneio)
{
    vRomaneioRota = ASequencialRomaneio;
    Q_Paradas.Close();
    Q_Paradas.ParamByName("codigo_empresa").SetAsInteger(vCodigoEmpresa);
    Q_Paradas.ParamByName("sequencial_romaneio").SetAsFloat(ASequencialRomaneio);
    Q_Paradas.Open();
}

void TF_IntegracaoPedidosRoteirizacao::btnEnviaCargaClick(QObject*) { monitoramento->btnEnviaCargaClick(nullptr); }

void TF_IntegracaoPedidosRoteirizacao::btnEnviaPedidosClick(QObject*)
{
    // The selection goes to the module's selection table under key 1.
    U_NORVA::LimpaClausulaIn(1);
    // Row numbers are valid only for the data now loaded, so they are turned into order numbers
    // before Q_Pedidos is reopened below.
    const std::vector<int> linhas = Q_Pedidos.IsEmpty() ? std::vector<int>() : grdPedidos->SelectedRows();
    const int campo = Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").Index();
    for (int linha : linhas) U_NORVA::InsereClausulaIn(1, Q_Pedidos.RowValue(linha, campo).toDouble());
    // Saved before the send, since descricaoTipoCliente can move the current row and reabre resets
    // it.
    const int atual = Q_Pedidos.RecNo();
    monitoramento->btnEnviaPedidosClick(nullptr);
    reabre(Q_Pedidos);
    // The position is restored by row number, not by order. If row 5 was current and only 3 rows
    // come back, the test fails and the row stays where Open left it.
    if (atual > 0 && atual <= Q_Pedidos.RecordCount()) Q_Pedidos.SetRecNo(atual);
}

void TF_IntegracaoPedidosRoteirizacao::btnProcessaRetornoClick(QObject*)
{
    // Must run first: vSequencialRomaneio is read from the same object afterwards, and orders that
    // gained a romaneio drop out of the reopened list. An exception here skips both refreshes.
    monitoramento->btnProcessaRetornoClick(nullptr);
    reabre(Q_Pedidos);
    MostraParadas(monitoramento->vSequencialRomaneio);
}

void TF_IntegracaoPedidosRoteirizacao::btnCancelaRotaClick(QObject*)
{
    // The route of the stops shown is the one cancelled.
    monitoramento->vidRetornoRoteirizador = 0;
    // The id was set to 0 just above, so with no route on display the id of an earlier cancel is
    // not reused.
    if (vRomaneioRota > 0) {
        const QVariant rota = U_NORVA::BuscaValor(QStringLiteral("norva_ven.romaneio"), QStringLiteral("id_integracao_ravex"),
                                                  QStringLiteral("sequencial_romaneio"), QString(), vRomaneioRota);
        // A null result converts to 0, the same value as when no route is shown.
        monitoramento->vidRetornoRoteirizador = rota.toDouble();
    }
    monitoramento->btnCancelaRotaClick(nullptr);
}

}  // namespace integrations
