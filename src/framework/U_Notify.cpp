/*
 * Form for writing an e-mail notification to a list of entities and queueing it as rows in
 * norva.notificacao, with files in norva.notificacao_anexo. gerenciarNotificacoes sets the
 * process, loads the senders and fills an in-memory recipient grid, which the user then edits. On
 * Enviar, the ticked rows become listaNotificacoes, which is validated as a whole, used to
 * register new addresses, and then written one notification at a time. Entities carry tags whose
 * values replace markers in subject and message just before the insert. gerenciarNotificacoes has
 * to run before sending, because idProcesso, vTabela and ListaEntidades come from it.
 */
#include "framework/U_Notify.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>

namespace framework {

namespace ui = platform::ui;
namespace data = platform::data;

// Starts null and is not set by the constructor below, so the code that creates the form has to
// assign it before others use it.
TF_Notify* F_Notify = nullptr;

namespace {

// A null variant becomes an empty string, so callers can test for missing text with isEmpty alone.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Anything that does not convert to a number, null included, counts as 0. notificar depends on
// this: an attachment whose entity reads as 0 goes to every recipient.
double numero(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

data::Value valor(const QVariant& v) { return data::Value::fromVariant(v); }

}  // namespace

// Takes ownership of the tag; a null pointer is ignored, so ListaTags never receives an empty
// entry here and Tag can dereference each one.
bool TEntidade::adicionarTag(std::unique_ptr<TTag> Tag)
{
    if (Tag)
        ListaTags.push_back(std::move(Tag));
    return false;
}

// Wraps the pair in a new TTag and hands it to the overload above. Duplicate names are not
// checked: Tag finds the first one added, and in SubstituiVariavelMensagem the first one also
// replaces the marker.
bool TEntidade::adicionarTag(const QVariant& variavel, const QVariant& valor)
{
    auto t = std::make_unique<TTag>();
    t->variavel = variavel;
    t->valor = valor;
    return adicionarTag(std::move(t));
}

// Linear search that ignores case and returns the first match, or null when there is none. The
// pointer still belongs to the entity, so it must not be deleted and is good only while the tag
// stays in ListaTags.
TTag* TEntidade::Tag(const QString& variavel) const
{
    for (const auto& t : ListaTags)
        if (texto(t->variavel).compare(variavel, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

namespace {

// The address types' names; any other code is the file transfer one.
QString nomeTipoEmailSQL(const QString& coluna)
{
    return QStringLiteral("CASE %1 WHEN 'FI' THEN 'Financeiro' WHEN 'FA' THEN 'Faturamento' WHEN 'CO' THEN 'Comercial'"
                          " WHEN 'EX' THEN 'Exportação' WHEN 'PE' THEN 'Pessoal' WHEN 'CP' THEN 'Compras'"
                          " ELSE 'Transferencia de Arquivos' END")
        .arg(coluna);
}

QString juntaEmail(const QString& atual, const QString& novo)
{
    // Blank current text is replaced rather than joined, which avoids a leading separator: blank
    // plus "b" gives "b", and "a" plus "b" gives "a;b". The semicolon is also what validation and
    // registration split on.
    return atual.trimmed().isEmpty() ? novo : atual + QStringLiteral(";") + novo;
}

// Fixed heights of the message memo: with the attachment panel under it, or alone.
constexpr int kAlturaMensagemComAnexos = 248;
// The 130 pixels between the two heights hold an 8 pixel gap and an attachment panel of 122, so
// both layouts end at the same place: 330 + 378 = 708.
constexpr int kAlturaMensagemSemAnexos = 378;

}  // namespace

// Names the datasets and sets their SQL, then builds the controls and wires their events. No query
// is opened here; gerenciarNotificacoes does that once the process is known.
TF_Notify::TF_Notify(QObject* owner) : TF_Single_Form5(owner, QStringLiteral("F_Notify"))
{
    SetCaption(QStringLiteral("Notificação"));
    SetClientSize(700, 760);

    qryDestinatario.Name = QStringLiteral("qryDestinatario");
    // The rows appended to this dataset exist only for the grid. Nothing in this form applies the
    // cached updates to the database.
    qryDestinatario.CachedUpdates = true;
    // The condition 1 = 2 returns no rows and serves only to give the dataset its columns. The
    // CAST gives EMAIL a width of 4000, room for several addresses joined by semicolons.
    qryDestinatario.SQL.SetText(QStringLiteral(
        "SELECT 0 SELECIONADO, e.ID_ENTIDADE, e.CODIGO_ENTIDADE CODIGO_CLIENTE, e.NOME RAZAO_SOCIAL,"
        " CAST(NULL AS VARCHAR2(4000)) EMAIL FROM norva_ven.entidade e WHERE 1 = 2"));
    dsDestinatario.SetDataSet(&qryDestinatario);

    qryRemetente.Name = QStringLiteral("qryRemetente");
    // ORDEM puts the default sender of the process (1) ahead of the addresses of the employee
    // whose username is the current user (2). gerenciarNotificacoes preselects the first row, so
    // this order decides the initial sender.
    qryRemetente.SQL.SetText(QStringLiteral(
        "SELECT REMETENTE_DEFAULT, 1 ORDEM FROM NORVA.PROCESSO_NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO"
        " UNION ALL"
        " SELECT EE.EMAIL REMETENTE_DEFAULT, 2 ORDEM FROM NORVA_RH.FUNCIONARIO F, NORVA_VEN.ENTIDADE_EMAIL EE"
        " WHERE F.ID_ENTIDADE = EE.ID_ENTIDADE AND TRIM(F.USERNAME) = TRIM(:USUARIO)"
        " ORDER BY ORDEM"));
    dsRemetente.SetDataSet(&qryRemetente);

    qryEntidade.Name = QStringLiteral("qryEntidade");
    // The outer join keeps an entity that has no address: it still gives one row, with a null
    // email, and so still gets a line in the grid. An address without a type counts as PE.
    qryEntidade.SQL.SetText(QStringLiteral(
        "SELECT e.codigo_entidade, e.nome, em.email, nvl(em.tipo_mail,'PE') tipo_mail"
        " FROM norva_ven.entidade e LEFT OUTER JOIN norva_ven.entidade_email em ON em.id_entidade = e.id_entidade"
        " WHERE e.id_entidade = :id_entidade ORDER BY em.id_entidade_email"));

    qryLocalizaEmailEntidade.Name = QStringLiteral("qryLocalizaEmailEntidade");
    // Compares addresses without regard to case, so one that differs only in capitals is found and
    // not registered twice for the same entity and type.
    qryLocalizaEmailEntidade.SQL.SetText(QStringLiteral(
        "SELECT COUNT(*) QTDE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :ID_ENTIDADE"
        " AND TIPO_MAIL = :TIPO_EMAIL AND LOWER(EMAIL) = LOWER(:EMAIL)"));

    // No block of its own: the insert commits with the session's work (outside a
    // transaction it commits by itself).
    qryInserirEmailEntidade.Name = QStringLiteral("qryInserirEmailEntidade");
    qryInserirEmailEntidade.SQL.SetText(QStringLiteral(
        "INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL)"
        " VALUES (NORVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, :TIPO_MAIL, :EMAIL)"));

    OpenDialog1.Filter = QStringLiteral("*.*|*.*");

    btnEnviar = ToolBar1->AddButton(QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"),
                                    QStringLiteral("Enviar Notificação"), [this](QObject* s) { btnEnviarClick(s); });

    auto* corpo = new ui::Panel(this, QStringLiteral("pnlCorpo"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);

    lblRemetente = new ui::Label(corpo, QStringLiteral("lblRemetente"), QStringLiteral("Remetente"));
    lblRemetente->setGeometry(12, 8, 200, 16);
    cmbRemetente = new ui::DBLookupComboBox(corpo, QStringLiteral("cmbRemetente"));
    cmbRemetente->SetListSource(&dsRemetente);
    cmbRemetente->SetKeyField(QStringLiteral("REMETENTE_DEFAULT"));
    cmbRemetente->SetListField(QStringLiteral("REMETENTE_DEFAULT"));
    cmbRemetente->setGeometry(12, 26, 400, 22);

    grpDestinatario = new QGroupBox(QStringLiteral("Destinatários"), corpo);
    grpDestinatario->setObjectName(QStringLiteral("grpDestinatario"));
    grpDestinatario->setGeometry(12, 56, 676, 200);
    grdDestinatario = new ui::DBGrid(grpDestinatario, QStringLiteral("grdDestinatario"));
    grdDestinatario->setGeometry(8, 20, 512, 172);
    grdDestinatario->SetDataSource(&dsDestinatario);
    grdDestinatario->AddColumn(QStringLiteral("SELECIONADO"), QStringLiteral(" "), 28).ReadOnly = true;
    grdDestinatario->AddColumn(QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("Código"), 60).ReadOnly = true;
    grdDestinatario->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 180).ReadOnly = true;
    // The one grid column not marked read-only: the addresses can be typed over by hand, which is
    // why validation works on the grid's text and not on the registered addresses.
    grdDestinatario->AddColumn(QStringLiteral("EMAIL"), QStringLiteral("e-mail"), 220);
    grdDestinatario->ColumnsChanged();
    // The selection column reads as a check box; a double click on it flips it.
    grdDestinatario->OnDrawColumnCell = [](ui::CellPaint& c) {
        // Only the displayed text changes; the field still holds 1 or 0. Any value whose text is
        // not "1", null included, is drawn as an empty box.
        if (c.Col && c.Col->FieldName == QLatin1String("SELECIONADO"))
            c.Text = c.CellValue().toString() == QLatin1String("1") ? QStringLiteral("☑") : QStringLiteral("☐");
    };
    grdDestinatario->OnDblClick = [this](QObject*) {
        const data::Field* f = grdDestinatario->SelectedField();
        if (f && f->FieldName() == QLatin1String("SELECIONADO"))
            alternaSelecao();
    };

    // Places a button in the column to the right of a 512 pixel wide list, which ends at x 520.
    // Callers step y by 32, leaving 6 pixels between buttons 26 high.
    auto botao = [](QWidget* pai, const QString& nome, const QString& texto, int y) {
        auto* b = new ui::Button(pai, nome, texto);
        b->setGeometry(528, y, 140, 26);
        return b;
    };
    btnEmailDestinatario = botao(grpDestinatario, QStringLiteral("btnEmailDestinatario"), QStringLiteral("e-mail..."), 20);
    btnEmailDestinatario->setToolTip(QStringLiteral("Adicionar um e-mail do destinatário"));
    btnEmailDestinatario->OnClick = [this](QObject* s) { btnEmailDestinatarioClick(s); };
    b_SelecionarTodos = botao(grpDestinatario, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"), 52);
    b_SelecionarTodos->OnClick = [this](QObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos = botao(grpDestinatario, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"), 84);
    b_DesmarcarTodos->OnClick = [this](QObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao = botao(grpDestinatario, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"), 116);
    b_InverterSelecao->OnClick = [this](QObject* s) { b_InverterSelecaoClick(s); };

    lblAssunto = new ui::Label(corpo, QStringLiteral("lblAssunto"), QStringLiteral("Assunto"));
    lblAssunto->setGeometry(12, 264, 200, 16);
    edtAssunto = new ui::Edit(corpo, QStringLiteral("edtAssunto"));
    edtAssunto->setGeometry(12, 282, 644, 22);
    btnLocalizarAssunto = new ui::SpeedButton(corpo, QStringLiteral("btnLocalizarAssunto"), QStringLiteral("..."),
                                              QStringLiteral("Selecionar o Assunto"));
    btnLocalizarAssunto->setGeometry(660, 282, 28, 22);
    btnLocalizarAssunto->OnClick = [this](QObject* s) { btnLocalizarAssuntoClick(s); };

    lblMensagem = new ui::Label(corpo, QStringLiteral("lblMensagem"), QStringLiteral("Mensagem"));
    lblMensagem->setGeometry(12, 312, 200, 16);
    meMensagens = new ui::Memo(corpo, QStringLiteral("meMensagens"));
    meMensagens->setGeometry(12, 330, 676, kAlturaMensagemComAnexos);

    pnlAnexo = new QGroupBox(QStringLiteral("Anexo"), corpo);
    pnlAnexo->setObjectName(QStringLiteral("pnlAnexo"));
    // With the memo at 330 and 248 high, the panel starts at 586 and is 378 - 248 - 8 = 122 high.
    pnlAnexo->setGeometry(12, 330 + kAlturaMensagemComAnexos + 8, 676, kAlturaMensagemSemAnexos - kAlturaMensagemComAnexos - 8);
    lvAnexos = new QTreeWidget(pnlAnexo);
    lvAnexos->setObjectName(QStringLiteral("lvAnexos"));
    lvAnexos->setRootIsDecorated(false);
    lvAnexos->setHeaderLabels({QStringLiteral("Arquivo"), QStringLiteral("Tamanho")});
    lvAnexos->header()->resizeSection(0, 380);
    lvAnexos->setGeometry(8, 20, 512, pnlAnexo->height() - 28);
    connect(lvAnexos, &QTreeWidget::itemDoubleClicked, this, [this] { lvAnexosDblClick(lvAnexos); });
    btnAnexarArquivo = botao(pnlAnexo, QStringLiteral("btnAnexarArquivo"), QStringLiteral("Anexar Arquivo"), 20);
    btnAnexarArquivo->OnClick = [this](QObject* s) { btnAnexarArquivoClick(s); };
    btnRemoverAnexo = botao(pnlAnexo, QStringLiteral("btnRemoverAnexo"), QStringLiteral("Remover Anexo"), 52);
    btnRemoverAnexo->OnClick = [this](QObject* s) { btnRemoverAnexoClick(s); };
}

// Address type code that belongs to the process: 1 gives FI, 2 gives CP, and all others give PE.
// The grid and the address search check for 1 or 2 themselves first, since for other processes
// they do not filter by PE; gravarEmailsDestinatarios uses the fallback as it is.
QString TF_Notify::tipoEmailProcesso() const
{
    if (idProcesso == 1)
        return QStringLiteral("FI");
    if (idProcesso == 2)
        return QStringLiteral("CP");
    return QStringLiteral("PE");
}

// Prepares the form for one process and one set of entities. The order matters: idProcesso must be
// set before the sender query and the grid are filled, as both read it.
void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const TListaEntidades& ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos)
{
    idProcesso = idTipoProcesso;
    vTabela = tabela;
    codigoEmpresa = vCodigoEmpresa;
    pnlAnexo->setVisible(vExibiListaAnexos);
    // The memo takes over the room of the hidden attachment panel, or gives it back, keeping its
    // width.
    meMensagens->resize(meMensagens->width(), vExibiListaAnexos ? kAlturaMensagemComAnexos : kAlturaMensagemSemAnexos);

    // Reopening the always empty query drops the recipients left from an earlier call, so the grid
    // does not pile them up.
    qryDestinatario.Close();
    qryDestinatario.Open();
    qryRemetente.Close();
    qryRemetente.ParamByName(QStringLiteral("ID_PROCESSO")).SetAsFloat(idProcesso);
    qryRemetente.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario().trimmed());
    qryRemetente.Open();
    qryRemetente.First();
    if (!qryRemetente.IsEmpty())
        cmbRemetente->SetKeyValue(qryRemetente.FieldByName(QStringLiteral("REMETENTE_DEFAULT")).value());

    // The grid holds only plain values. The entity list is kept as well because
    // alimentarListaNotificacoes must later find the entity, with its tags, behind each row.
    alimentarGridDestinatario(ListaEntidade);
    ListaEntidades = ListaEntidade;
}

// Adds one grid row per entity, joining all its addresses of the process type. In process 1,
// addresses a (FI), b (CO) and c (FI) give a single row with "a;c". An entity the query does not
// find gets no row.
void TF_Notify::alimentarGridDestinatario(const TListaEntidades& ListaEntidade)
{
    // Left empty for processes other than 1 and 2, which makes doTipo false for every address:
    // those recipients start with a blank e-mail for the user to fill in.
    const QString tipo = idProcesso == 1 || idProcesso == 2 ? tipoEmailProcesso() : QString();
    for (const auto& [chave, entidade] : ListaEntidade) {
        if (!entidade)
            continue;
        qryEntidade.Close();
        qryEntidade.ParamByName(QStringLiteral("id_entidade")).setValue(valor(entidade->idEntidade));
        qryEntidade.Open();
        bool primeira = true;
        for (qryEntidade.First(); !qryEntidade.Eof(); qryEntidade.Next()) {
            const QString email = qryEntidade.FieldByName(QStringLiteral("email")).AsString();
            const bool doTipo = !tipo.isEmpty() && qryEntidade.FieldByName(QStringLiteral("tipo_mail")).AsString() == tipo
                                && !email.isEmpty();
            // The first row of the result creates the recipient even when its address is of
            // another type or null; the address is then blank, and a later matching one takes its
            // place through juntaEmail.
            if (primeira) {
                qryDestinatario.Append();
                // Recipients start out ticked, so sending without touching the grid addresses all
                // of them.
                qryDestinatario.FieldByName(QStringLiteral("SELECIONADO")).SetAsFloat(1);
                qryDestinatario.FieldByName(QStringLiteral("CODIGO_CLIENTE"))
                    .setValue(qryEntidade.FieldByName(QStringLiteral("codigo_entidade")).value());
                qryDestinatario.FieldByName(QStringLiteral("RAZAO_SOCIAL"))
                    .setValue(qryEntidade.FieldByName(QStringLiteral("nome")).value());
                qryDestinatario.FieldByName(QStringLiteral("ID_ENTIDADE")).setValue(valor(entidade->idEntidade));
                qryDestinatario.FieldByName(QStringLiteral("EMAIL")).SetAsString(doTipo ? email : QString());
                qryDestinatario.Post();
                primeira = false;
            } else if (doTipo) {
                // The row appended for this entity is still the current one, so the edit extends
                // its own address list.
                data::Field& campo = qryDestinatario.FieldByName(QStringLiteral("EMAIL"));
                qryDestinatario.Edit();
                campo.SetAsString(juntaEmail(campo.AsString(), email));
                qryDestinatario.Post();
            }
        }
        qryEntidade.Close();
    }
    qryDestinatario.First();
}

// Flips the current row only: 1 becomes 0, and any other value, null included, becomes 1. Without
// rows there is nothing to edit, hence the early return.
void TF_Notify::alternaSelecao()
{
    if (!qryDestinatario.Active() || qryDestinatario.IsEmpty())
        return;
    data::Field& f = qryDestinatario.FieldByName(QStringLiteral("SELECIONADO"));
    qryDestinatario.Edit();
    f.SetAsFloat(f.AsInteger() == 1 ? 0 : 1);
    qryDestinatario.Post();
}

void TF_Notify::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
    // Rebuilt from listaAnexos each time the form is shown, so files attached by code beforehand
    // appear and showing the form again does not repeat them.
    lvAnexos->clear();
    for (const auto& a : listaAnexos)
        new QTreeWidgetItem(lvAnexos, {texto(a->nomeArquivo), texto(a->tamanhoArquivo)});
}

// Lets the user pick one more registered address for the current recipient and appends it to those
// already in the row.
void TF_Notify::btnEmailDestinatarioClick(QObject*)
{
    // Settles an edit still open in the grid first, so that the address is joined to what the user
    // has just typed.
    qryDestinatario.CheckBrowseMode();
    if (!qryDestinatario.Active() || qryDestinatario.IsEmpty())
        return;
    const data::Field& codigo = qryDestinatario.FieldByName(QStringLiteral("CODIGO_CLIENTE"));
    if (codigo.IsNull())
        return;
    const QString tipo = idProcesso == 1 || idProcesso == 2 ? tipoEmailProcesso() : QStringLiteral("TODOS");
    // The code goes into the text as a number only, the type is one of ours.
    const QString sql = QStringLiteral("SELECT em.email \"Email\", ") + nomeTipoEmailSQL(QStringLiteral("em.tipo_mail"))
                        + QStringLiteral(" \"Tipo de Email\" FROM norva_ven.entidade_email em, norva_ven.entidade e"
                                         " WHERE em.id_entidade = e.id_entidade AND e.codigo_entidade = ")
                        + QString::number(qint64(codigo.AsFloat())) + QStringLiteral(" AND nvl(em.tipo_mail,'PE') <> '")
                        + tipo + QStringLiteral("'");
    const QVariant escolhido = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
    const QString email = texto(escolhido).trimmed();
    if (email.isEmpty())
        return;
    data::Field& campo = qryDestinatario.FieldByName(QStringLiteral("EMAIL"));
    qryDestinatario.Edit();
    campo.SetAsString(juntaEmail(campo.AsString(), email));
    qryDestinatario.Post();
}

// Fills subject and message from a stored text of the current process. The search returns a single
// value, the id, so both texts are then read by that id.
void TF_Notify::btnLocalizarAssuntoClick(QObject*)
{
    // The process goes into the SQL as a whole number, so no free text enters the condition.
    const QString processo = QString::number(qint64(idProcesso));
    const QVariant escolhido = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT id_auto_texto \"Código\", assunto \"Assunto\", mensagem \"Mensagem\" FROM norva.auto_texto"
                       " WHERE id_processo_notificacao = ")
            + processo,
        1, 2, 1, pgWordSearch);
    if (texto(escolhido).isEmpty())
        return;
    const QString condicao = QStringLiteral("id_processo_notificacao = ") + processo;
    edtAssunto->SetText(texto(U_NORVA::BuscaValor(QStringLiteral("norva.auto_texto"), QStringLiteral("assunto"),
                                                  QStringLiteral("id_auto_texto"), condicao, escolhido)));
    const QString mensagem = texto(U_NORVA::BuscaValor(QStringLiteral("norva.auto_texto"), QStringLiteral("mensagem"),
                                                       QStringLiteral("id_auto_texto"), condicao, escolhido));
    for (const QString& linha : mensagem.split(QLatin1Char('\n')))
        meMensagens->Add(linha);
}

namespace {

// Sets SELECIONADO on every recipient row by the rule, and posts each change.
template <class Regra>
void marcaDestinatarios(data::Query& q, Regra novoValor)
{
    // Settles an open edit before the cursor moves over the rows. The check for a closed dataset
    // comes before DisableControls, so that call is always matched by the EnableControls at the
    // end of a normal pass.
    q.CheckBrowseMode();
    if (!q.Active())
        return;
    const data::Bookmark marca = q.GetBookmark();
    q.DisableControls();
    for (q.First(); !q.Eof(); q.Next()) {
        data::Field& f = q.FieldByName(QStringLiteral("SELECIONADO"));
        // A null tick is treated as 0 when the rule is applied.
        const int atual = f.IsNull() ? 0 : f.AsInteger();
        const int novo = novoValor(atual);
        // Rows that already have the right value are left alone, which avoids an edit and a post
        // for each of them.
        if (novo != atual) {
            q.Edit();
            f.SetAsFloat(novo);
            q.Post();
        }
    }
    // Puts the user back on the row that was current before the loop, if the bookmark still holds.
    if (q.BookmarkValid(marca))
        q.GotoBookmark(marca);
    q.EnableControls();
}

}  // namespace

void TF_Notify::b_SelecionarTodosClick(QObject*)
{
    marcaDestinatarios(qryDestinatario, [](int v) { return v == 0 ? 1 : v; });
}

void TF_Notify::b_DesmarcarTodosClick(QObject*)
{
    marcaDestinatarios(qryDestinatario, [](int v) { return v == 1 ? 0 : v; });
}

void TF_Notify::b_InverterSelecaoClick(QObject*)
{
    // Any nonzero value counts as ticked and becomes 0; only 0 becomes 1.
    marcaDestinatarios(qryDestinatario, [](int v) { return v != 0 ? 0 : 1; });
}

// Attaches one file; if the dialog returns several, only the first is used. Just its name, path
// and size are recorded here, and the content is read when the notification is written.
void TF_Notify::btnAnexarArquivoClick(QObject*)
{
    QStringList arquivos;
    if (!ui::dialogs().OpenFile(OpenDialog1, arquivos) || arquivos.isEmpty())
        return;
    const QFileInfo info(arquivos.first());
    if (!info.isFile())
        return;
    TAnexo anexo;
    anexo.nomeArquivo = info.fileName();
    anexo.caminhoArquivo = info.absoluteFilePath();
    anexo.tamanhoArquivo = getTamanhoArquivoFormatado(info.absoluteFilePath());
    // Entity 0 means the file goes to every recipient, as notificar reads it. The list row is
    // added only after this succeeds, which keeps the view in step with listaAnexos.
    if (!adicionarAnexo(anexo, 0)) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: O Arquivo \" ") + info.fileName()
                           + QStringLiteral("\" já foi anexado. Por favor verifique."),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    new QTreeWidgetItem(lvAnexos, {texto(anexo.nomeArquivo), texto(anexo.tamanhoArquivo)});
}

void TF_Notify::btnRemoverAnexoClick(QObject*)
{
    QTreeWidgetItem* item = lvAnexos->currentItem();
    // A tree can have a current item that is not selected; requiring both prevents removing a file
    // the user has not highlighted.
    if (!item || !item->isSelected())
        return;
    // The item's text is the key into listaAnexos, so it must be read before the item is deleted.
    removerAnexo(item->text(0));
    delete item;
}

void TF_Notify::lvAnexosDblClick(QObject*)
{
    QTreeWidgetItem* item = lvAnexos->currentItem();
    if (!item)
        return;
    // The row shows only the file name, so the full path is looked up in listaAnexos. Names serve
    // as a key because adicionarAnexo refuses a repeated one.
    for (const auto& a : listaAnexos)
        if (texto(a->nomeArquivo) == item->text(0)) {
            U_NORVA::AbreArquivo(texto(a->caminhoArquivo));
            return;
        }
}

// Turns each ticked row into a TNotificacoes with the same subject, message, sender and
// attachments, and its own address list and entity. It appends to listaNotificacoes, so the caller
// clears that list first.
void TF_Notify::alimentarListaNotificacoes()
{
    qryDestinatario.CheckBrowseMode();
    const QString remetente = cmbRemetente->KeyValue().toString();
    const data::Bookmark marca = qryDestinatario.GetBookmark();
    qryDestinatario.DisableControls();
    try {
        for (qryDestinatario.First(); !qryDestinatario.Eof(); qryDestinatario.Next()) {
            // Must match the value btnEnviarClick looks for, otherwise a send could pass its check
            // and still produce an empty list.
            if (qryDestinatario.FieldByName(QStringLiteral("SELECIONADO")).AsInteger() != 1)
                continue;
            auto n = std::make_shared<TNotificacoes>();
            n->assunto = edtAssunto->Text();
            n->mensagem = meMensagens->Text();
            n->remetente = remetente;
            n->destinatario = qryDestinatario.FieldByName(QStringLiteral("EMAIL")).AsString();
            n->tabela = vTabela;
            const QString id = qryDestinatario.FieldByName(QStringLiteral("ID_ENTIDADE")).AsString();
            n->chave = id;
            n->nome = qryDestinatario.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
            n->idProcesso = idProcesso;
            n->codigoEmpresa = codigoEmpresa;
            // Every notification gets the whole list; notificar later picks the files meant for
            // its entity.
            n->ListaAnexos = listaAnexos;
            n->Entidade = nullptr;
            // The keys of ListaEntidades must equal ID_ENTIDADE written as text, because that is
            // the only link from a grid row back to its entity.
            for (const auto& [chave, entidade] : ListaEntidades)
                if (chave == id) {
                    n->Entidade = entidade;
                    break;
                }
            // Without the entity its tags could not be replaced, so the whole send stops here,
            // before anything is written.
            if (!n->Entidade)
                throw data::DataError(QStringLiteral("Entidade %1 não encontrada na lista de entidades.").arg(id));
            listaNotificacoes.push_back(std::move(n));
        }
    } catch (...) {
        // The controls must be switched on again before the exception leaves, or the grid would
        // stay frozen.
        qryDestinatario.EnableControls();
        throw;
    }
    if (qryDestinatario.BookmarkValid(marca))
        qryDestinatario.GotoBookmark(marca);
    qryDestinatario.EnableControls();
}

// Registers addresses the entity does not yet have under the type of the process, so that
// hand-typed ones are offered next time. Runs after validation, so it does not store malformed
// addresses from the grid.
void TF_Notify::gravarEmailsDestinatarios(const TListaNotificacoes& pListaNotificacoes)
{
    const QString tipo = tipoEmailProcesso();
    for (const auto& n : pListaNotificacoes) {
        QString destinos = texto(n->destinatario);
        // Line breaks can come in with pasted text and would otherwise end up inside a stored
        // address.
        destinos.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        for (const QString& parte : destinos.split(QLatin1Char(';'))) {
            const QString email = parte.trimmed();
            if (email.isEmpty())
                continue;
            // The try is inside the loop, so a database error on one address does not stop the
            // remaining ones.
            try {
                qryLocalizaEmailEntidade.Close();
                qryLocalizaEmailEntidade.ParamByName(QStringLiteral("ID_ENTIDADE")).setValue(valor(n->chave));
                qryLocalizaEmailEntidade.ParamByName(QStringLiteral("TIPO_EMAIL")).SetAsString(tipo);
                qryLocalizaEmailEntidade.ParamByName(QStringLiteral("EMAIL")).SetAsString(email);
                qryLocalizaEmailEntidade.Open();
                const bool existe = qryLocalizaEmailEntidade.FieldByName(QStringLiteral("QTDE")).AsInteger() > 0;
                qryLocalizaEmailEntidade.Close();
                if (existe)
                    continue;
                qryInserirEmailEntidade.ParamByName(QStringLiteral("ID_ENTIDADE")).setValue(valor(n->chave));
                qryInserirEmailEntidade.ParamByName(QStringLiteral("TIPO_MAIL")).SetAsString(tipo);
                // Stored in lower case; the lookup above ignores case, so the check and the stored
                // form agree.
                qryInserirEmailEntidade.ParamByName(QStringLiteral("EMAIL")).SetAsString(email.toLower());
                qryInserirEmailEntidade.ExecSQL();
            } catch (const data::DataError&) {
                // An address that cannot be registered does not hold the notification back.
            }
        }
    }
}

// Runs the whole send: confirm, check for a ticked row, build the list, validate, register
// addresses, write. Nothing reaches the database until every notification has passed validation.
void TF_Notify::btnEnviarClick(QObject*)
{
    if (ui::MessageDlg(QStringLiteral("Deseja Enviar as Notificações?"), ui::MsgDlgType::Confirmation, ui::mbYesNo)
        != ui::mrYes)
        return;
    try {
        // Posts a tick or address still being edited, so that the search below and the list see
        // it.
        qryDestinatario.CheckBrowseMode();
        if (!qryDestinatario.Active()
            || !qryDestinatario.Locate(QStringLiteral("SELECIONADO"), {data::Value(1.0)})) {
            ui::MessageDlg(QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        listaNotificacoes.clear();
        alimentarListaNotificacoes();
        if (validarListaDeEmail(listaNotificacoes)) {
            gravarEmailsDestinatarios(listaNotificacoes);
            // Success only when every notification was queued; the failures were shown.
            if (notificar(listaNotificacoes))
                ui::ShowMessage(QStringLiteral("Notificações Geradas com Sucesso!"));
        }
        listaNotificacoes.clear();
        Close();
    } catch (const data::Abort&) {
        // Abort has its own handler ahead of the general one, so it passes on to the caller
        // without an error message. The list is emptied on every way out, so no notification
        // lingers for the next send.
        listaNotificacoes.clear();
        throw;
    } catch (const std::exception& e) {
        // An exception skips the Close above, so the form stays open with what the user has typed.
        listaNotificacoes.clear();
        ui::MessageDlg(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
    }
}

// Replaces each tag name found in the text by its value, ignoring case: tag "#N" with value 7
// turns "Nota #n" into "Nota 7". Tags are applied in list order to the same working text, so a
// value that contains a later tag's name is replaced in turn.
QString TF_Notify::SubstituiVariavelMensagem(const std::vector<std::unique_ptr<TTag>>& ListaTags,
                                             const QString& mensagemOriginal)
{
    QString s = mensagemOriginal;
    for (const auto& t : ListaTags) {
        const QString tag = texto(t->variavel);
        // Replacing an empty string would make Qt insert the value around every character, so
        // unnamed tags are skipped.
        if (!tag.isEmpty())
            s.replace(tag, texto(t->valor), Qt::CaseInsensitive);
    }
    return s;
}

// Plain checks on one address, not the full mail syntax: at least 8 characters, exactly one at
// sign, a dot somewhere, and none of the forbidden characters. The caller must split lists and
// trim first.
bool TF_Notify::EmailValido(const QString& Email)
{
    // The semicolon is in this set, so a list that was not split is refused as a whole.
    static const QString proibidos =
        QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    const QString e = Email;
    if (e.size() <= 7 || e.count(QLatin1Char('@')) != 1 || !e.contains(QLatin1Char('.')))
        return false;
    auto ponta = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('@'); };
    // Besides refusing bad ends, this guarantees a character on both sides of the at sign, which
    // the arroba + 1 and arroba - 1 accesses below need to stay in range.
    if (ponta(e.front()) || ponta(e.back()))
        return false;
    const int arroba = int(e.indexOf(QLatin1Char('@')));
    if (e.at(arroba + 1) == QLatin1Char('.') || e.at(arroba - 1) == QLatin1Char('.'))
        return false;
    for (const QChar c : e)
        if (proibidos.contains(c))
            return false;
    return true;
}

// Stops at the first problem, shows one message naming the entity by key and name, and returns
// false. One bad recipient therefore holds back the entire send.
bool TF_Notify::validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes)
{
    for (const auto& n : pListaNotificacoes) {
        const QString fim = texto(n->chave) + QStringLiteral(" - ") + texto(n->nome) + QStringLiteral("!");
        auto recusa = [&](const QString& msg) {
            ui::MessageDlg(msg + fim, ui::MsgDlgType::Warning, ui::mbOK);
            return false;
        };
        if (texto(n->mensagem).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: "));
        if (texto(n->remetente).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Remetente para a Entidade: "));
        if (texto(n->assunto).trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário Informar o Assunto para a Entidade: "));
        const QString destinos = texto(n->destinatario);
        if (destinos.trimmed().isEmpty())
            return recusa(QStringLiteral("É Necessário informar o Email para a Entidade: "));
        for (const QString& e : U_NORVA::SeparaTexto(destinos, QStringLiteral(";")))
            if (!EmailValido(e.trimmed()))
                return recusa(QStringLiteral("Email Inválido para a Entidade: "));
    }
    return true;
}

// Stores its own copy of the attachment, and idEntidade replaces whatever the argument carried.
// Two files with the same name from different folders count as duplicates, even for different
// entities; false means the list is unchanged.
bool TF_Notify::adicionarAnexo(const TAnexo& Anexo, double idEntidade)
{
    const QString nome = texto(Anexo.nomeArquivo);
    for (const auto& a : listaAnexos)
        if (texto(a->nomeArquivo) == nome)
            return false;
    auto copia = std::make_shared<TAnexo>(Anexo);
    copia->idEntidade = idEntidade;
    listaAnexos.push_back(std::move(copia));
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo)
{
    std::erase_if(listaAnexos, [&](const auto& a) { return texto(a->nomeArquivo) == arquivo; });
}

// Returns -1 when the path is not an existing file, which keeps that case apart from an empty file
// of size 0.
qint64 TF_Notify::TamanhoArquivoBytes(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    return info.isFile() ? info.size() : -1;
}

// Each larger unit starts just above its limit: 1024 is still shown in bytes, 1536 becomes 1.5 Kb,
// and 1048576 is shown as 1024 Kb because the Mb test needs more than that.
QString TF_Notify::TamanhoFormatado(qint64 Bytes)
{
    const QString mascara = QStringLiteral("#.##");
    if (Bytes > 1073741824)
        return data::formatFloat(mascara, double(Bytes) / 1073741824) + QStringLiteral(" Gb");
    if (Bytes > 1048576)
        return data::formatFloat(mascara, double(Bytes) / 1048576) + QStringLiteral(" Mb");
    if (Bytes <= 1024)
        return data::formatFloat(mascara, double(Bytes)) + QStringLiteral(" bytes");
    return data::formatFloat(mascara, double(Bytes) / 1024) + QStringLiteral(" Kb");
}

QString TF_Notify::getTamanhoArquivoFormatado(const QString& Caminho) { return TamanhoFormatado(TamanhoArquivoBytes(Caminho)); }

// Writes one notification and its attachments as a unit and returns the new id. On failure it
// undoes its own rows and passes the exception on; emAnexo, if given, tells the caller whether the
// notification row had already been inserted.
double TF_Notify::GravaNotificacao(const TNotificacoes& n, const std::vector<std::shared_ptr<TAnexo>>& anexos, bool* emAnexo)
{
    data::Database* db = data::Database::find(QStringLiteral("Data_Base"));
    if (!db)
        throw data::DataError(QStringLiteral("Data_Base not found"));
    // Gives the reference below something lasting to bind to when there is no entity. The vector
    // holds unique_ptr and cannot be copied, so a temporary would not do.
    static const std::vector<std::unique_ptr<TTag>> semTags;
    const auto& tags = n.Entidade ? n.Entidade->ListaTags : semTags;
    double id = 0;
    // The notification and its attachments go together or not at all. Inside a caller's
    // transaction they take part in it: a failure undoes only this notification.
    const bool proprio = !db->InTransaction();
    const std::string sp = "NOTIFICACAO";
    const auto desfaz = [&]() {
        if (proprio) {
            // The transaction may not be open, for example when StartTransaction itself failed,
            // and then there is nothing to roll back.
            if (db->InTransaction()) db->Rollback();
            return;
        }
        try {
            // Rolling back to a savepoint leaves it in place, so it is released as well and the
            // caller's transaction carries on without it.
            db->connection().rollbackToSavepoint(sp);
            db->connection().releaseSavepoint(sp);
        } catch (...) {
            // The failure itself is what the user needs to see.
        }
    };
    try {
        if (proprio) db->StartTransaction();
        else db->connection().savepoint(sp);
        // The id is drawn before the insert because the attachment rows need it too. A sequence
        // number is not given back by a rollback, so a failed notification leaves a gap.
        id = U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA.SQ_NOTIFICACAO"));
        data::Query ins;
        ins.SQL.SetText(QStringLiteral(
            "INSERT INTO norva.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo,"
            " remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa)"
            " VALUES (:id_notificacao, :id_processo_notificacao, sysdate, trim(user), :tipo, :remetente, :destinatario,"
            " :assunto, :mensagem, 0, :tabela, :chave, :codigo_empresa)"));
        ins.ParamByName(QStringLiteral("id_notificacao")).SetAsFloat(id);
        ins.ParamByName(QStringLiteral("id_processo_notificacao")).setValue(valor(n.idProcesso));
        ins.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("E"));
        ins.ParamByName(QStringLiteral("remetente")).SetAsString(texto(n.remetente));
        ins.ParamByName(QStringLiteral("destinatario")).SetAsString(texto(n.destinatario));
        // Tags are replaced only in the values being bound; n keeps its original subject and
        // message.
        ins.ParamByName(QStringLiteral("assunto")).SetAsString(SubstituiVariavelMensagem(tags, texto(n.assunto)));
        ins.ParamByName(QStringLiteral("mensagem")).SetAsString(SubstituiVariavelMensagem(tags, texto(n.mensagem)));
        ins.ParamByName(QStringLiteral("tabela")).SetAsString(texto(n.tabela));
        ins.ParamByName(QStringLiteral("chave")).SetAsString(texto(n.chave));
        ins.ParamByName(QStringLiteral("codigo_empresa")).setValue(valor(n.codigoEmpresa));
        ins.ExecSQL();

        // From here on a failure is reported as an attachment error, as the notification row
        // itself has gone in.
        if (emAnexo) *emAnexo = true;
        for (const auto& a : anexos) {
            QFile f(texto(a->caminhoArquivo));
            // The file is read only now, so one moved or deleted since it was attached fails here
            // and takes the notification row back with it.
            if (!f.open(QIODevice::ReadOnly))
                throw data::DataError(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(f.fileName()));
            data::Query anexo;
            anexo.SQL.SetText(QStringLiteral(
                "INSERT INTO norva.notificacao_anexo (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"
                " VALUES (NORVA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
            anexo.ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id);
            // The whole file is held in memory for the insert, so very large attachments cost as
            // much memory.
            anexo.ParamByName(QStringLiteral("ANEXO")).SetAsBlob(f.readAll());
            anexo.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(texto(a->nomeArquivo));
            anexo.ExecSQL();
        }
        if (proprio) db->Commit();
        else db->connection().releaseSavepoint(sp);
    } catch (...) {
        desfaz();
        throw;
    }
    return id;
}

// Writes the notifications one by one. Outside a caller's transaction each commits separately, so
// a failed one is shown to the user and the others still go in; the result is true only if none
// failed.
bool TF_Notify::notificar(const TListaNotificacoes& pListaNotificacoes)
{
    bool todas = true;
    for (const auto& n : pListaNotificacoes) {
        const double entidade = n->Entidade ? numero(n->Entidade->idEntidade) : 0;
        std::vector<std::shared_ptr<TAnexo>> anexos;
        QStringList nomes;
        for (const auto& a : n->ListaAnexos) {
            const double para = numero(a->idEntidade);
            // An attachment goes along if it is for everyone (0) or for this entity. With files
            // for 0, 5 and 7, entity 5 receives the first two.
            if (para == 0 || para == entidade) {
                anexos.push_back(a);
                nomes << texto(a->nomeArquivo);
            }
        }
        // Must happen before GravaNotificacao, which replaces the tags. Only an entity that
        // already has this tag gets the names, and the value is set again on each send, so it
        // matches the files chosen this time.
        if (n->Entidade)
            if (TTag* lista = n->Entidade->Tag(QStringLiteral("<LISTA_ANEXO>")))
                lista->valor = nomes.join(QStringLiteral("; "));
        bool emAnexo = false;
        try {
            GravaNotificacao(*n, anexos, &emAnexo);
        } catch (const data::Abort&) {
            // Unlike other errors, Abort ends the loop: the remaining notifications are not
            // written.
            throw;
        } catch (const std::exception& e) {
            todas = false;
            const QString msg = QString::fromUtf8(e.what());
            ui::MessageDlg((emAnexo ? QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ")
                                    : QStringLiteral("Erro ao gerar Notificação. Erro: "))
                               + msg,
                           ui::MsgDlgType::Error, ui::mbOK);
        }
    }
    return todas;
}

}  // namespace framework
