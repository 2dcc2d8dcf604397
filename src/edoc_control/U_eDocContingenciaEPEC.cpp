/*
 * Lists the EPEC notes of one company, or of every company, in a tickable grid and passes the
 * ticked ones to the manager through a key table. The constructor builds the controls and the
 * query text; FormShow opens the query, and its AfterOpen handler fills the counters. Both
 * transmit and resolve go through processarNotas, which writes the ticked ids under keys 1 and 2
 * of CLAUSULA_IN, reopens the manager's list and calls its resolver. vEnviandoSefaz is the shared
 * switch that makes cursor moves count as progress, so it must be on during the resolver's walk
 * and off during the dialog's own walks. Key 2 outlives the run and keeps handled notes in the
 * list.
 */
#include "edoc_control/U_eDocContingenciaEPEC.h"

#include "edoc_control/SituacaoNota.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Control.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// The items of a note's origin document that the database regenerates with it, by origin.
struct ItensOrigem {
    // gerarNFeContingencia splits this text on blanks and compares whole words, so "FEA FE" serves
    // the origins FEA and FE but not F.
    const char* origens;   // the origins (blank-separated) whose items these are
    const char* sql;       // their keys, given the note's sequencial_nota as :NOTA
};
// An origin may match more than one row, and each matching row is run. FE is in two of them, so it
// regenerates both the species items and the description items, while FEA takes just the first and
// FEM just the second. An origin found in no row has no items regenerated.
const ItensOrigem kItensOrigem[] = {
    {"F", "SELECT ID_ITEM_SAIDA_PRODUTO FROM NORVA_VEN.ITEM_SAIDA_PRODUTO WHERE SEQUENCIAL_NOTA_SAIDA = :NOTA"},
    {"A", "SELECT SEQUENCIAL_ITEM_NOTA_SERVICO FROM NORVA_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_NOTA_SAIDA = :NOTA"},
    {"ES", "SELECT SEQUENCIAL_ITEM_ENTRADA FROM NORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"},
    {"FEA FE", "SELECT ID_ITEM_ESPECIE_NOTA FROM NORVA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"},
    {"FEM FE", "SELECT ID_ITEM_DESCRICAO_NOTA FROM NORVA_PEC.ITEM_DESCRICAO_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"},
    {"DS", "SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM FROM NORVA_VEN.DEVOLUCAO_CLIENTE_ITEM I"
           "  JOIN NORVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA"
           "  JOIN NORVA_VEN.DEVOLUCAO_CLIENTE D ON D.ID_DEVOLUCAO_CLIENTE = DN.ID_DEVOLUCAO_CLIENTE"
           " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA"},
    {"DE", "SELECT I.ID_ITEM_NOTA_DEVOLUCAO FROM NORVA_PEC.ITEM_NOTA_DEVOLUCAO I"
           "  JOIN NORVA_MAT.ENTRADA_NOTA_DEVOLUCAO E ON E.ID_NOTA_DEVOLUCAO = I.ID_NOTA_DEVOLUCAO"
           "  JOIN NORVA_MAT.NOTA_DEVOLUCAO D ON D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO"
           " WHERE D.SEQUENCIAL_NOTA_SAIDA = :NOTA"},
};

// Each call uses its own short-lived query on the Data_Base connection, the same name under which
// gerarNFeContingencia finds the database whose transaction it controls. Parameter names are given
// without the colon.
void executa(const QString& sql, const std::vector<std::pair<QString, data::Value>>& parametros = {})
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.SetText(sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome).setValue(valor);
    q.ExecSQL();
}

}  // namespace

// The list is not opened here: the query text, its parameter and its event handlers must all be in
// place before FormShow opens it. The parameter gerenciador is moved from in the initialiser list,
// so the body must read the member gerenciador_.
TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(QObject* owner, TGerenciadorEPEC gerenciador)
    : TF_DetailGrid5(owner, QStringLiteral("F_eDocContingenciaEPEC")), gerenciador_(std::move(gerenciador))
{
    SetCaption(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    // Wide enough for every column up to "Valor Total" without scrolling.
    SetClientSize(1180, 560);
    // The inherited buttons are disabled as well as hidden. B_Sair is the inherited exit button
    // and b_Sair, added below, is this dialog's own; the two names differ only in the case of the
    // first letter.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    B_Sair->setVisible(false);
    B_Sair->setEnabled(false);
    // The inherited save button becomes the transmit button; its click handler is replaced near
    // the end of the constructor.
    ui::setCaption(B_Grava, QStringLiteral("&Transmitir"));
    ui::setHint(B_Grava, QStringLiteral("Transmitir NFe"));
    b_Resolver = ToolBar1->AddButton(QStringLiteral("b_Resolver"), QStringLiteral("&Resolver"), QStringLiteral("Resolver NFe"),
                                     ui::method(this, &TF_eDocContingenciaEPEC::b_ResolverClick));
    b_localiza = ToolBar1->AddButton(QStringLiteral("b_localiza"), QStringLiteral("&Localiza"), QStringLiteral("Localizar NFe"),
                                     ui::method(this, &TF_eDocContingenciaEPEC::b_localizaClick));
    b_Sair = ToolBar1->AddButton(QStringLiteral("b_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                 ui::method(this, &TF_eDocContingenciaEPEC::B_SairClick));

    auto* contadores = new ui::Panel(this, QStringLiteral("pnlContadores"));
    ui::setAlign(contadores, ui::Align::Top, 28);
    {
        auto* l = new QHBoxLayout(contadores);
        l->setContentsMargins(8, 2, 8, 2);
        // The value label is returned through the reference valor, which is how the three lbl
        // members get set. Captions are read as UTF-8 and object names as Latin-1, so accented
        // text belongs in the captions alone.
        const auto par = [&](const char* nome, const char* texto, ui::Label*& valor, const char* nomeValor) {
            auto* r = new ui::Label(contadores, QString::fromLatin1(nome), QString::fromUtf8(texto));
            valor = new ui::Label(contadores, QString::fromLatin1(nomeValor), QStringLiteral("0"));
            valor->setMinimumWidth(70);
            QFont f = valor->font();
            f.setBold(true);
            valor->setFont(f);
            l->addWidget(r);
            l->addWidget(valor);
            l->addSpacing(24);
        };
        par("lblDocumentosEnviados", "Documentos Enviados:", lblEnviados, "lblQtdEnviados");
        par("lblDocumentosAutorizados", "Autorizados:", lblAutorizados, "lblQtdAutorizados");
        par("lblDocumentosErro", "Com Erro:", lblErros, "lblQtdErros");
        l->addStretch();
    }

    auto* rodape = new ui::Panel(this, QStringLiteral("pnlSelecao"));
    ui::setAlign(rodape, ui::Align::Bottom, 30);
    {
        auto* l = new QHBoxLayout(rodape);
        l->setContentsMargins(4, 2, 4, 2);
        const auto botao = [&](const char* nome, const char* texto, const char* dica, ui::Notify clique) {
            auto* b = new ui::SpeedButton(rodape, QString::fromLatin1(nome), QString::fromUtf8(texto), QString::fromUtf8(dica));
            b->OnClick = std::move(clique);
            l->addWidget(b);
            return b;
        };
        b_SelecionarTodos = botao("b_SelecionarTodos", "Todos", "Selecionar Todos",
                                  ui::method(this, &TF_eDocContingenciaEPEC::b_SelecionarTodosClick));
        b_DesmarcarTodos = botao("b_DesmarcarTodos", "Nenhum", "Desmarcar Todos",
                                 ui::method(this, &TF_eDocContingenciaEPEC::b_DesmarcarTodosClick));
        b_InverterSelecao = botao("b_InverterSelecao", "Inverter", "Inverter Seleção",
                                  ui::method(this, &TF_eDocContingenciaEPEC::b_InverterSelecaoClick));
        btnExportaRomaneioExcel = botao("btnExportaRomaneioExcel", "Excel", "Exportar para Excel",
                                        ui::method(this, &TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick));
        l->addStretch();
    }

    auto* progresso = new QGroupBox(QStringLiteral("Progresso"), this);
    progresso->setObjectName(QStringLiteral("GroupBoxProgresso"));
    ui::setAlign(progresso, ui::Align::Bottom, 150);
    {
        auto* l = new QVBoxLayout(progresso);
        l->setContentsMargins(4, 4, 4, 4);
        RichProgresso = new ui::ProgressLog(progresso, QStringLiteral("RichProgresso"));
        l->addWidget(RichProgresso);
    }

    cxGridNotas = new ui::GridTableView(this, QStringLiteral("cxGridNotas"));
    ui::setAlign(cxGridNotas, ui::Align::Client);
    cxGridNotas->SetDataSource(&DS_Nota);
    // Each campo must equal a column alias of the SELECT built below, since it becomes the grid
    // column's field name and also the end of its object name.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"SEL", "Sel.", 36},
                   {"MODELO", "Mod.", 40},
                   {"ESPECIE", "Esp.", 40},
                   {"SERIE", "Serie ", 40},
                   {"NUMERO_DOCUMENTO", "Documento", 75},
                   {"ID_NOTA_FISCAL", "Chave", 70},
                   {"MODO", "Modo ", 125},
                   {"SITUACAO_NOTA", "Situação", 125},
                   {"CODIGO_ENTIDADE_DEST", "Destinatário", 80},
                   {"NOME_DEST", "Razão Social", 200},
                   {"DATA_EMISSAO", "Emissão", 120},
                   {"DATA_SAIDA_ENTRADA", "Saída/Entrada", 120},
                   {"VALOR_TOTAL", "Valor Total", 90},
                   {"CATEGORIA", "Categoria ", 70},
                   {"CRIACAO", "Usuário Criação", 170},
                   {"CHAVE_ACESSO", "Chave de Acesso", 320}};
    for (const auto& c : colunas) {
        ui::GridColumn& col = cxGridNotas->CreateColumn(QStringLiteral("cxGridNotas") + QString::fromLatin1(c.campo),
                                                        QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        // SEL is the one column the user can edit. Its checked value "1" matches the 1 or 0 that
        // the CASE of the query returns and that processarNotas tests.
        const bool marca = QLatin1String(c.campo) == QLatin1String("SEL");
        if (marca) col.CheckedValue = QStringLiteral("1");
        col.ReadOnly = !marca;
    }

    // The NF-e issued in EPEC and not authorised, and those this showing
    // handled (key 2), so that their new situation stays in sight.
    Q_Nota.DatabaseName = QStringLiteral("Data_Base");
    // SEL is computed by the query and belongs to no table, so ticks are posted to cached rows.
    // This class does not apply them to the database, and reopening the query replaces them with
    // the computed ticks.
    Q_Nota.CachedUpdates = true;
    // Decides which rows start ticked. After a run, a note that reached 'A' is still listed
    // through key 2 but comes back unticked, while one left in 'R' comes back ticked and ready for
    // another try.
    Q_Nota.SQL.Add("SELECT CASE WHEN N.SITUACAO IN ('P', 'D', 'R') THEN 1 ELSE 0 END SEL,");
    Q_Nota.SQL.Add("       NVL(M.CODIGO, '55') MODELO, N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO, N.CATEGORIA,");
    Q_Nota.SQL.Add("       N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO,");
    Q_Nota.SQL.Add("       N.PESO_BRUTO, N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.ARQUIVO_NFE,");
    Q_Nota.SQL.Add("       " + sqlSituacaoNota(QStringLiteral("N")) + " SITUACAO_NOTA,");
    Q_Nota.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO,");
    Q_Nota.SQL.Add("       N.ID_ENTIDADE_DEST, E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, E.NOME NOME_DEST, N.NOME_DEST RAZAO,");
    Q_Nota.SQL.Add("       N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,");
    // The window functions repeat the totals of the whole list on every row, so the first row is
    // enough for the counters. Five rows with three in 'A' and one in 'R' give 5, 3 and 1.
    Q_Nota.SQL.Add("       COUNT(1) OVER () QTD_TOTAL,");
    Q_Nota.SQL.Add("       SUM(CASE WHEN N.SITUACAO = 'A' THEN 1 ELSE 0 END) OVER () QTD_AUTORIZADOS,");
    Q_Nota.SQL.Add("       SUM(CASE WHEN N.SITUACAO IN ('R', 'P') THEN 1 ELSE 0 END) OVER () QTD_ERROS");
    Q_Nota.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_Nota.SQL.Add("  LEFT JOIN NORVA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD");
    Q_Nota.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE_DEST");
    Q_Nota.SQL.Add(" WHERE N.FORMA_EMISSAO = 4");
    // The parentheses around the OR are needed: without them the notes of key 2 would escape the
    // test on the emission form, and those in 'P' or 'R' would escape the company test appended
    // below.
    Q_Nota.SQL.Add("   AND (N.SITUACAO IN ('P', 'R')");
    Q_Nota.SQL.Add("        OR N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM NORVA.CLAUSULA_IN C WHERE C.CHAVE = 2))");
    // Only the opening manager's company: its certificate is the one that transmits them.
    if (gerenciador_.codigoEmpresa != 0) Q_Nota.SQL.Add("   AND N.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_Nota.SQL.Add(" ORDER BY N.NUMERO_DOCUMENTO");
    // The parameter exists in the SQL only when the company clause was added, so this condition
    // must stay the same as the one that adds it.
    if (gerenciador_.codigoEmpresa != 0) Q_Nota.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(gerenciador_.codigoEmpresa);
    Q_Nota.AfterOpen = [this](data::DataSet& d) { Q_NotaAfterOpen(d); };
    Q_Nota.AfterScroll = [this](data::DataSet& d) { Q_NotaAfterScroll(d); };

    B_Grava->OnClick = ui::method(this, &TF_eDocContingenciaEPEC::B_GravaClick);
    OnShow = [this](QObject* s) { FormShow(s); };
    OnCreate = ui::method(this, &TF_eDocContingenciaEPEC::FormCreate);
}

// Key 2 is emptied once, when the form is created, and not between runs. Notes handled by several
// runs of the same dialog therefore stay listed together.
void TF_eDocContingenciaEPEC::FormCreate(QObject* Sender)
{
    TF_DetailGrid5::FormCreate(Sender);
    vEnviandoSefaz = false;
    qtdEnvio = 0;
    U_NORVA::LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    abrirNotas();
}

// Close comes first so that the query is executed again; this picks up new situations and the
// current content of key 2, and drops ticks the user had changed.
void TF_eDocContingenciaEPEC::abrirNotas()
{
    Q_Nota.Close();
    Q_Nota.Open();
}

void TF_eDocContingenciaEPEC::Q_NotaAfterOpen(data::DataSet& d)
{
    // An empty list has no row from which to read the window totals, so the counters become zero.
    const auto n = [&](const char* campo) { return d.IsEmpty() ? 0 : d.FieldByName(QString::fromLatin1(campo)).AsInteger(); };
    total_ = n("QTD_TOTAL");
    if (data::Field* f = d.FindField(QStringLiteral("VALOR_TOTAL"))) f->DisplayFormat = QStringLiteral("#,0.00");
    mostrarEnviados();
    lblAutorizados->SetCaption(QString::number(n("QTD_AUTORIZADOS")));
    lblErros->SetCaption(QString::number(n("QTD_ERROS")));
}

// Turns the resolver's walk over Q_Nota into progress. The cap keeps extra cursor moves from
// passing the total: with total_ at 3, a fourth move still shows "3 / 3".
void TF_eDocContingenciaEPEC::Q_NotaAfterScroll(data::DataSet&)
{
    if (!vEnviandoSefaz) return;
    qtdEnvio = std::min(qtdEnvio + 1, total_);
    mostrarEnviados();
}

void TF_eDocContingenciaEPEC::mostrarEnviados()
{
    lblEnviados->SetCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(total_));
}

// The argument tells processarNotas whether to have the database regenerate each ticked note
// before it is handed over; the rest of the run is the same for both buttons.
void TF_eDocContingenciaEPEC::B_GravaClick(QObject*) { processarNotas(false); }
void TF_eDocContingenciaEPEC::b_ResolverClick(QObject*) { processarNotas(true); }
void TF_eDocContingenciaEPEC::b_localizaClick(QObject*) { abrirNotas(); }
void TF_eDocContingenciaEPEC::b_SelecionarTodosClick(QObject*) { marcarNotas(1); }
void TF_eDocContingenciaEPEC::b_DesmarcarTodosClick(QObject*) { marcarNotas(0); }
void TF_eDocContingenciaEPEC::b_InverterSelecaoClick(QObject*) { marcarNotas(2); }
void TF_eDocContingenciaEPEC::B_SairClick(QObject*) { Close(); }

void TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick(QObject*)
{
    // The query is tested for being open first, because IsEmpty is meant for an open one; a list
    // without rows exports nothing.
    if (Q_Nota.Active() && !Q_Nota.IsEmpty()) U_NORVA::ExportaGridExcel(*cxGridNotas);
}

// Works on a list of keys taken beforehand and finds each row again with Locate, so posting a row
// cannot disturb the loop. The cursor ends on the first row, not on the row the user was on.
void TF_eDocContingenciaEPEC::marcarNotas(int modo)
{
    if (!Q_Nota.Active()) Q_Nota.Open();
    Q_Nota.First();
    // The rows as the grid shows them, by their key.
    std::vector<data::Value> chaves;
    const int campo = Q_Nota.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).Index();
    for (int i = 0, n = Q_Nota.RecordCount(); i < n; ++i) chaves.push_back(Q_Nota.RowValue(i, campo));
    // Bound controls are not refreshed during the edits. Each DisableControls needs its
    // EnableControls, so a new early return in between would leave the grid frozen.
    Q_Nota.DisableControls();
    for (const data::Value& chave : chaves) {
        // A key that can no longer be found is skipped, and the remaining rows are still marked.
        if (!Q_Nota.Locate(QStringLiteral("ID_NOTA_FISCAL"), {chave})) continue;
        data::Field& sel = Q_Nota.FieldByName(QStringLiteral("SEL"));
        const int atual = sel.AsInteger();
        Q_Nota.Edit();
        // Mode 2 turns 1 into 0 and anything else into 1; modes 0 and 1 are written as they are,
        // whatever the row held.
        sel.SetAsInteger(modo == 2 ? (atual == 1 ? 0 : 1) : modo);
        Q_Nota.Post();
    }
    Q_Nota.First();
    Q_Nota.EnableControls();
}

// Also drives the progress switch: disabling the controls sets vEnviandoSefaz to true and enabling
// them sets it to false. processarNotas relies on the second half and corrects the first.
void TF_eDocContingenciaEPEC::habilitarControles(bool habilitar)
{
    B_Grava->setEnabled(habilitar);
    b_Resolver->setEnabled(habilitar);
    cxGridNotas->setEnabled(habilitar);
    vEnviandoSefaz = !habilitar;
    // Focus is moved to the log because the button or grid that had it may just have been
    // disabled.
    if (RichProgresso->isEnabled() && RichProgresso->isVisible()) RichProgresso->setFocus();
}

void TF_eDocContingenciaEPEC::registrarProgresso(const QString& texto, ui::Color cor)
{
    RichProgresso->AddLine(texto, cor, cor != ui::clBlack);
}

// setHtml replaces the whole content, so lines this dialog logged earlier are lost. That is why
// processarNotas writes its closing line after this call.
void TF_eDocContingenciaEPEC::copiarProgressoGerenciador()
{
    RichProgresso->Clear();
    // The manager's lines with their colours and weights.
    if (gerenciador_.RichProgresso) RichProgresso->setHtml(gerenciador_.RichProgresso->toHtml());
    if (RichProgresso->isVisible()) RichProgresso->setFocus();
}

// Runs in three stages: collect the ticked ids, let the manager resolve them, then reload the list
// and copy the log. An exception in the first stage ends the run before anything is handed to the
// manager.
void TF_eDocContingenciaEPEC::processarNotas(bool regenerar)
{
    habilitarControles(false);
    // The destructor enables the controls again on every way out, including an exception from the
    // regeneration or the manager, and switches the progress count off with them.
    struct Reabilita {
        TF_eDocContingenciaEPEC* f;
        ~Reabilita() { f->habilitarControles(true); }
    } reabilita{this};
    vEnviandoSefaz = false;   // the list's own walk below is no sending
    if (!Q_Nota.Active()) Q_Nota.Open();
    Q_Nota.First();
    // Key 1 is rebuilt with the ids of this run, so leftovers of an earlier one are not sent
    // again; key 10 is emptied and not refilled here. Key 2 is left to accumulate.
    U_NORVA::LimpaClausulaIn(1);
    U_NORVA::LimpaClausulaIn(10);
    for (Q_Nota.First(); !Q_Nota.Eof(); Q_Nota.Next()) {
        if (Q_Nota.FieldByName(QStringLiteral("SEL")).AsInteger() != 1) continue;
        const double id = Q_Nota.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
        // Regeneration comes before the two inserts, so a note whose regeneration throws is
        // entered under neither key. The exception leaves the loop, and the notes after it are not
        // reached.
        if (regenerar) gerarNFeContingencia(id);
        U_NORVA::InsereClausulaIn(1, id);
        U_NORVA::InsereClausulaIn(2, id);
    }
    // The counter restarts after the collecting walk and before the switch goes on, so the display
    // begins at zero for the real run.
    qtdEnvio = 0;
    mostrarEnviados();
    RichProgresso->Clear();
    registrarProgresso(QStringLiteral("Aguarde o processamento em vermelho"), ui::clRed);
    vEnviandoSefaz = true;
    // The manager's list reads key 1, so it has to be executed again now that the key holds this
    // run's notes.
    if (gerenciador_.Q_NFeSelecionada) {
        gerenciador_.Q_NFeSelecionada->Close();
        gerenciador_.Q_NFeSelecionada->Open();
    }
    // The resolver expects the list on its first row. The switch is already on, so a scroll event
    // raised by this move counts as well.
    Q_Nota.First();
    if (gerenciador_.resolverNFeFacade) gerenciador_.resolverNFeFacade(Q_Nota);
    // The notes handled stay listed (key 2) with the situation the run left them in.
    vEnviandoSefaz = false;
    abrirNotas();
    copiarProgressoGerenciador();
    registrarProgresso(QStringLiteral("Processo Concluído"), ui::clBlack);
}

// Regenerates the note itself and then its items, one database call per item. An id that matches
// no note regenerates nothing and raises no error.
void TF_eDocContingenciaEPEC::gerarNFeContingencia(double id_nota_fiscal)
{
    // The regeneration runs as one unit of work in the replication mode; the item loops of
    // the database block are walked here.
    data::Database& db = *data::Database::find(QStringLiteral("Data_Base"));
    // A transaction is started, committed or rolled back here only when none was open. Inside a
    // caller's transaction the outcome is left to the caller.
    const bool propria = !db.InTransaction();
    try {
        if (propria) db.StartTransaction();
        executa(QStringLiteral("BEGIN NORVA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
        data::Query nota(QStringLiteral("Data_Base"));
        nota.SQL.SetText(QStringLiteral("SELECT SEQUENCIAL_NOTA, ORIGEM FROM NORVA_NFE.NOTA_FISCAL "
                                        "WHERE ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL"));
        nota.ParamByName(QStringLiteral("P_ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
        nota.Open();
        if (!nota.IsEmpty()) {
            const data::Value sequencial = nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA")).value();
            // The origin is trimmed because it is compared as a whole word with the table above
            // and also passed on to both procedures; a padded value would match no row.
            const QString origem = nota.FieldByName(QStringLiteral("ORIGEM")).AsString().trimmed();
            executa(QStringLiteral("BEGIN NORVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(:SEQUENCIAL, :ORIGEM, 1); END;"),
                    {{QStringLiteral("SEQUENCIAL"), sequencial}, {QStringLiteral("ORIGEM"), data::Value(origem)}});
            for (const ItensOrigem& itens : kItensOrigem) {
                // Whole-word comparison matters here: a substring test would let origin F match
                // "FEA FE" and run queries meant for incoming notes.
                if (!QString::fromLatin1(itens.origens).split(QLatin1Char(' ')).contains(origem)) continue;
                data::Query q(QStringLiteral("Data_Base"));
                q.SQL.SetText(QString::fromLatin1(itens.sql));
                q.ParamByName(QStringLiteral("NOTA")).setValue(sequencial);
                q.Open();
                for (; !q.Eof(); q.Next())
                    executa(QStringLiteral("BEGIN NORVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(:ITEM, :ORIGEM, 1); END;"),
                            {{QStringLiteral("ITEM"), q.Fields(0).value()}, {QStringLiteral("ORIGEM"), data::Value(origem)}});
            }
        }
        if (propria) db.Commit();
        // The mode is switched off after the commit, so the whole unit of work, commit included,
        // runs inside it.
        executa(QStringLiteral("BEGIN NORVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // InTransaction is asked again because the failure may come from the call after the
        // commit, when there is nothing left to roll back.
        if (propria && db.InTransaction()) db.Rollback();
        // A failure while switching the mode off is swallowed so that the error which stopped the
        // regeneration is the one reported.
        try {
            executa(QStringLiteral("BEGIN NORVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        } catch (const std::exception&) {
        }
        // The caller sees a DataError carrying the original message; the original exception type
        // is not kept.
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

}  // namespace edoc_control
