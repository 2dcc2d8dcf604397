/*
 * Shows the stored events of one fiscal note, fetches further ones from outside and exports the
 * ticked events as XML files. ConsultaEventosNFe loads the note and its event rows and opens the
 * form modally, and the company's mode then decides whether a lookup goes through the in-process
 * component or the document server. Both paths read the reply, skip events already in the table,
 * insert the rest through gravaEvento and reopen Q_Eventos so that the grid shows them. Ticks are
 * an in-memory column of Q_Eventos, so reopening that query clears them. Q_NFe must be open before
 * a lookup or an export, since both take the access key from it, and idNota_ ties new rows to the
 * note.
 */
#include "edoc_control/U_Consultar_Eventos_NFe.h"

#include "edoc_control/CampoNota.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

// Set by the constructor, so it points to the form created last.
TF_Consultar_Eventos_NFe* F_Consultar_Eventos_NFe = nullptr;

namespace {

// One event as it is stored; a handle of 0 is none (the component path has no server handle).
struct TEventoGravado {
    double handle = 0;
    // An invalid time means that the reply had no readable one, and it is stored as null.
    QDateTime dataHora;
    QString tipo, protocolo, situacao, motivo, xml;
};

// Inserts without looking for an existing row, so the caller must have ruled out a duplicate
// first. Each call draws a fresh id from the sequence.
void gravaEvento(double idNota, const TEventoGravado& e)
{
    data::Query ins(QStringLiteral("Data_Base"));
    ins.SQL.Add("INSERT INTO norva_nfe.nota_fiscal_eventos (id_nota_fiscal_eventos, id_nota_fiscal, handle_edoc, data_hora,");
    ins.SQL.Add("       tipo, protocolo, situacao, motivo, xml)");
    ins.SQL.Add("VALUES (:id, :id_nota_fiscal, :handle_edoc, :data_hora, :tipo, :protocolo, :situacao, :motivo, :xml)");
    ins.ParamByName(QStringLiteral("id")).SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_NFE.SQ_NOTA_FISCAL_EVENTOS")));
    ins.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(idNota);
    // Null rather than 0 keeps events from the component out of the handle comparison that
    // LocalizarEventosManager uses to find duplicates.
    if (e.handle != 0) ins.ParamByName(QStringLiteral("handle_edoc")).SetAsFloat(e.handle);
    else ins.ParamByName(QStringLiteral("handle_edoc")).Clear();
    if (e.dataHora.isValid()) ins.ParamByName(QStringLiteral("data_hora")).SetAsDateTime(e.dataHora);
    else ins.ParamByName(QStringLiteral("data_hora")).Clear();
    ins.ParamByName(QStringLiteral("tipo")).SetAsString(e.tipo);
    ins.ParamByName(QStringLiteral("protocolo")).SetAsString(e.protocolo);
    ins.ParamByName(QStringLiteral("situacao")).SetAsString(e.situacao);
    ins.ParamByName(QStringLiteral("motivo")).SetAsString(e.motivo);
    ins.ParamByName(QStringLiteral("xml")).SetAsString(e.xml);
    ins.ExecSQL();
}

}  // namespace

QStringList separaCamposEvento(const QString& linha, const QString& delimitador)
{
    // Just the first character of the delimiter counts, and an empty one falls back to the
    // vertical bar.
    const QChar d = delimitador.isEmpty() ? QLatin1Char('|') : delimitador.at(0);
    QStringList out;
    QString atual;
    // Null while outside quotes, otherwise the quote character that opened the section. A section
    // ends at the same character, so an apostrophe between double quotes is plain text.
    QChar aspa;
    for (QChar c : linha) {
        if (!aspa.isNull()) {
            atual += c;
            if (c == aspa) aspa = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            aspa = c;
            atual += c;
        } else if (c == d) {
            out << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The last field has no delimiter after it and is added here; an empty line therefore gives
    // one empty field, not an empty list.
    out << atual;
    return out;
}

// Builds key, event name and row id into a file name, for example 123_Evento_45.xml for key 123,
// an unrecognised type and row 45. The row id keeps two events of the same type on one note from
// overwriting each other.
QString nomeArquivoEvento(const QString& chave, const QString& tipo, double idEvento)
{
    // The key becomes part of a path, so an empty key or one with letters, dots or slashes is
    // refused with an exception before a file is opened.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,60}$"));
    if (!digitos.match(chave).hasMatch())
        throw data::DataError(QStringLiteral("Chave de acesso inválida para o arquivo do evento: ") + chave);
    QString nome = QStringLiteral("Evento");
    // The stored type may be the event's name, compared without regard to case, or its numeric
    // code, since the lookups store whatever text the reply gave. A type that matches neither
    // keeps the general name Evento.
    for (const char* codigo : {"110110", "110111", "110112"}) {
        const QString n = RetornaNomeEvento(QString::fromLatin1(codigo));
        if (tipo.trimmed().compare(n, Qt::CaseInsensitive) == 0 || tipo.trimmed() == QLatin1String(codigo)) nome = n;
    }
    // The cast to an integer matters: a double of 1234567 would otherwise be written in exponent
    // form as 1.23457e+06.
    return chave + QLatin1Char('_') + nome + QLatin1Char('_') + QString::number(qint64(idEvento)) + QStringLiteral(".xml");
}

TF_Consultar_Eventos_NFe::TF_Consultar_Eventos_NFe(QObject* owner) : Form(owner, QStringLiteral("F_Consultar_Eventos_NFe"))
{
    F_Consultar_Eventos_NFe = this;
    SetCaption(QStringLiteral("Consultar Eventos NF-e"));
    SetClientSize(980, 560);

    // The outer join keeps the note in the result when the view has no row for it; CNPJ_EMIT is
    // then null.
    Q_NFe.SQL.SetText(QStringLiteral(R"(SELECT N.*, V.CNPJ_EMIT,
       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,
       SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,
       N.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO,
       N.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO_CANCELAMENTO
  FROM NORVA_NFE.NOTA_FISCAL N, NORVA_NFE.VW_NFE2 V
 WHERE V.ID_NOTA_FISCAL(+) = N.ID_NOTA_FISCAL
   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)"));
    formatosNota(Q_NFe, "###,###,##0.00", "CNPJ_EMIT");
    // The constant 0 gives each row an unticked mark that exists in no table. CHECK is a reserved
    // word in Oracle, hence the quotes around the alias.
    Q_Eventos.SQL.SetText(QStringLiteral(R"(SELECT 0 "CHECK", E.ID_NOTA_FISCAL_EVENTOS, E.ID_NOTA_FISCAL, E.HANDLE_EDOC,
       E.DATA_HORA, E.TIPO, E.PROTOCOLO, E.SITUACAO, E.MOTIVO, E.XML
  FROM NORVA_NFE.NOTA_FISCAL_EVENTOS E
 WHERE E.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY E.ID_NOTA_FISCAL_EVENTOS)"));
    // The marks live in memory only.
    Q_Eventos.CachedUpdates = true;
    // Opened by validarParametrosManager for the note's company. A company missing from either
    // table gives no row, which that method handles by passing an empty CNPJ on.
    Q_ParametrosEDoc.SQL.SetText(QStringLiteral(R"(SELECT P.XML_USUARIO, LOWER(P.XML_HOST) XML_HOST, P.XML_PORTA,
       P.XML_GRUPO, P.XML_SENHA, P.EDOC_DELIMITADOR, NORVA.SO_NUMERO(E.CGC) CNPJ
  FROM NORVA_NFE.PARAMETROS P, NORVA_FIS.EMPRESA E
 WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA)"));

    // The handlers do not follow the button names: B_Visualiza closes the queries and the form,
    // and B_Imprime starts the event lookup.
    auto* barra = new ui::ToolBar(this, QStringLiteral("ToolBar1"));
    ui::setAlign(barra, ui::Align::Top, 40);
    B_Visualiza = barra->AddButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                                   [this](QObject*) {
                                       Q_Eventos.Close();
                                       Q_NFe.Close();
                                       Close();
                                   });
    B_Imprime = barra->AddButton(QStringLiteral("B_Imprime"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localizar eventos da NF-e"), ui::method(this, &TF_Consultar_Eventos_NFe::B_ImprimeClick));
    B_Exportar = barra->AddButton(QStringLiteral("B_Exportar"), QStringLiteral("&Baixar XML"),
                                  QStringLiteral("Baixar e exportar o arquivo XML"),
                                  ui::method(this, &TF_Consultar_Eventos_NFe::B_ExportarClick));

    auto* cabecalho = new ui::Panel(this, QStringLiteral("Panel_Nota"));
    ui::setAlign(cabecalho, ui::Align::Top, 140);
    // Binds a header field to the open note through DS_NFe, so the fields fill by themselves when
    // ConsultaEventosNFe opens Q_NFe.
    auto campo = [&](const char* nome, const char* rotulo, const char* field, int l, int t, int w) {
        return campoNota(cabecalho, &DS_NFe, nome, rotulo, field, l, t, w);
    };
    campo("DBEditId", "ID", "ID_NOTA_FISCAL", 8, 4, 80);
    campo("DBEditTipo", "Tipo", "TIPO", 96, 4, 70);
    campo("DBEditDocumento", "Documento", "NUMERO_DOCUMENTO", 174, 4, 90);
    campo("DBEditChave", "Chave de Acesso", "CHAVE_ACESSO", 272, 4, 340);
    campo("DBEditEntidade", "Entidade", "ID_ENTIDADE_DEST", 620, 4, 80);
    campo("DBEditRazao", "Razão Social", "NOME_DEST", 708, 4, 264);
    campo("DBEditEmissao", "Data Emissão", "DATA_EMISSAO", 8, 48, 134);
    campo("DBEditValor", "Valor", "VALOR_TOTAL", 150, 48, 100);
    campo("DBEditSituacao", "Situação", "SITUACAO_NOTA", 258, 48, 150);
    campo("DBEditProtocolo", "Protocolo", "PROTOCOLO", 416, 48, 240);
    campo("DBEditFeito", "Feito por", "USUARIO_CRIACAO", 660, 48, 120);
    auto* gc = new ui::Label(cabecalho, QStringLiteral("LabelCancelamento"), QStringLiteral(" Cancelamento "));
    ui::setBounds(gc, 8, 94, 120, 16);
    campo("DBEditProtCanc", "Protocolo", "PROTOCOLO_CANCELAMENTO", 130, 92, 240);
    campo("DBEditUsuCanc", "Feito por", "USUARIO_CANCELAMENTO", 378, 92, 120);

    auto* titulo = new ui::Label(this, QStringLiteral("LabelEventos"), QStringLiteral(" Eventos vinculados à NF-e  "));
    ui::setAlign(titulo, ui::Align::Top, 20);
    auto* rodape = new ui::Panel(this, QStringLiteral("Panel_Rodape"));
    ui::setAlign(rodape, ui::Align::Bottom, 36);
    auto botao = [&](const char* nome, const char* texto, int l, ui::Notify f) {
        auto* b = new ui::Button(rodape, QString::fromLatin1(nome), QString::fromUtf8(texto));
        ui::setBounds(b, l, 6, 130, 24);
        b->OnClick = std::move(f);
    };
    botao("btnSelecionarTodos", "Selecionar Todos", 8, [this](QObject*) { marcarEventos(1); });
    botao("btnDesmarcarTodos", "Desmarcar Todos", 146, [this](QObject*) { marcarEventos(0); });
    botao("btnInverterSelecao", "Inverter Seleção", 284, [this](QObject*) { inverterSelecaoEventos(); });

    cxGridEventos = new ui::DBGrid(this, QStringLiteral("cxGridEventos"));
    ui::setAlign(cxGridEventos, ui::Align::Client);
    cxGridEventos->SetDataSource(&DS_Eventos);
    // With editing off in the grid, marks change through the double click and the three footer
    // buttons, which edit the dataset directly.
    cxGridEventos->SetReadOnly(true);
    // The checked value must agree with the 1 that alternaMarca and ajustaMarcas write and that
    // B_ExportarClick tests for.
    cxGridEventos->AddColumn(QStringLiteral("CHECK"), QStringLiteral("Check"), 50).CheckedValue = QStringLiteral("1");
    cxGridEventos->AddColumn(QStringLiteral("DATA_HORA"), QStringLiteral("Data Hora"), 140);
    cxGridEventos->AddColumn(QStringLiteral("TIPO"), QStringLiteral("Evento"), 150);
    cxGridEventos->AddColumn(QStringLiteral("PROTOCOLO"), QStringLiteral("Protocolo"), 140);
    cxGridEventos->AddColumn(QStringLiteral("SITUACAO"), QStringLiteral("Situação"), 90);
    cxGridEventos->AddColumn(QStringLiteral("MOTIVO"), QStringLiteral("Retorno SEFAZ"), 360);
    // Shades alternate rows but leaves a selected row its own highlight colour.
    cxGridEventos->OnDrawColumnCell = [](ui::CellPaint& p) {
        if (!p.Selected && p.Row % 2 == 1) p.Background = ui::Color{0xF5F5F5};
    };
    // A double click on a row ticks or unticks it.
    cxGridEventos->OnDblClick = [this](QObject*) { alternaMarca(); };
    // B_ImprimeClick disables the button, so each new showing of the form has to enable it again.
    OnShow = [this](QObject*) { B_Imprime->setEnabled(true); };
}

// Both queries are closed before their parameter changes and reopened for the new note, so a form
// that is reused does not show the previous note's rows. ShowModal comes last because it holds the
// caller until the form closes.
void TF_Consultar_Eventos_NFe::ConsultaEventosNFe(double id_nota_fiscal)
{
    idNota_ = id_nota_fiscal;
    Q_NFe.Close();
    Q_NFe.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota_);
    Q_NFe.Open();
    Q_Eventos.Close();
    Q_Eventos.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota_);
    Q_Eventos.Open();
    ShowModal();
}

// Flips the mark of the current row; Edit and Post change the cached row alone, so nothing reaches
// the database.
void TF_Consultar_Eventos_NFe::alternaMarca()
{
    if (!Q_Eventos.Active() || Q_Eventos.IsEmpty()) return;
    Q_Eventos.Edit();
    data::Field& f = Q_Eventos.FieldByName(QStringLiteral("CHECK"));
    f.SetAsFloat(f.AsInteger() == 1 ? 0 : 1);
    Q_Eventos.Post();
}

// Runs through all rows and replaces each mark with what nova returns for the old one. Setting,
// clearing and inverting differ just in the function they pass.
void TF_Consultar_Eventos_NFe::ajustaMarcas(const std::function<int(int)>& nova)
{
    if (!Q_Eventos.Active() || Q_Eventos.IsEmpty()) return;
    // The grid does not repaint during the loop, and the current row stays current.
    const data::Bookmark b = Q_Eventos.GetBookmark();
    Q_Eventos.DisableControls();
    for (Q_Eventos.First(); !Q_Eventos.Eof(); Q_Eventos.Next()) {
        Q_Eventos.Edit();
        data::Field& f = Q_Eventos.FieldByName(QStringLiteral("CHECK"));
        f.SetAsFloat(nova(f.AsInteger()));
        Q_Eventos.Post();
    }
    // The position is restored before the controls come back, so the grid repaints once, on the
    // row the user had selected.
    Q_Eventos.GotoBookmark(b);
    Q_Eventos.EnableControls();
}

void TF_Consultar_Eventos_NFe::marcarEventos(int valor)
{
    // The old mark is ignored, so 1 ticks and 0 unticks whatever was there before.
    ajustaMarcas([valor](int) { return valor; });
}

void TF_Consultar_Eventos_NFe::inverterSelecaoEventos()
{
    ajustaMarcas([](int atual) { return atual == 1 ? 0 : 1; });
}

void TF_Consultar_Eventos_NFe::B_ImprimeClick(QObject*)
{
    // One query per showing, whatever its outcome.
    B_Imprime->setEnabled(false);
    // Filled by RetornaMensageiro from the note's company; N selects the component, and any other
    // value, an empty one included, selects the server.
    QString modo;
    RetornaMensageiro(Q_NFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), modo);
    ui::WaitCursor espera;
    if (modo == QLatin1String("N")) LocalizarEventosComponente();
    else LocalizarEventosManager();
}

// Asks the authority for the note through the component and stores the events of the reply that
// are not yet in the table. A failed query or an empty event list ends with a message, leaving the
// table and the grid as they were.
void TF_Consultar_Eventos_NFe::LocalizarEventosComponente()
{
    const QString chave = Q_NFe.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    TRetEventos eventos;
    QString resposta;
    // Creating the component, the query and the reading of the reply share one handler, so a
    // failure in any of them leads to the same message and nothing is inserted.
    try {
        auto nfe = CriarComponenteNFe(Q_NFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger());
        resposta = nfe->ConsultarNF(chave);
        eventos = LeRetornoEventos(resposta);
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Erro ao executar consulta:") + QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    if (eventos.Eventos.empty()) {
        ui::MessageDlg(QStringLiteral("Nenhum registro encontrado."), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    for (const U_NORVA::TRecEvento& ev : eventos.Eventos) {
        // Case matters in the format: MM is the month and mm the minutes. Text that does not fit
        // gives an invalid time.
        const QDateTime quando = QDateTime::fromString(ev.data, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // An event is known by its protocol; one without a protocol by its type and time, so
        // that querying again does not store it twice.
        data::Query conta(QStringLiteral("Data_Base"));
        conta.SQL.Add("select count(1) n from norva_nfe.nota_fiscal_eventos ");
        conta.SQL.Add(" where id_nota_fiscal = :id_nota_fiscal and protocolo = :protocolo ");
        if (ev.protocolo.isEmpty()) {
            // SetText replaces both lines added above, so the protocolo parameter no longer exists
            // and this branch binds type and time instead. Oracle stores an empty string as null,
            // which is why the test is "is null" and not a comparison with an empty text.
            conta.SQL.SetText(QStringLiteral("select count(1) n from norva_nfe.nota_fiscal_eventos "
                                             " where id_nota_fiscal = :id_nota_fiscal and protocolo is null "
                                             "   and tipo = :tipo and data_hora = :data_hora"));
            conta.ParamByName(QStringLiteral("tipo")).SetAsString(ev.evento);
            conta.ParamByName(QStringLiteral("data_hora")).SetAsDateTime(quando);
        } else {
            conta.ParamByName(QStringLiteral("protocolo")).SetAsString(ev.protocolo);
        }
        conta.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(idNota_);
        conta.Open();
        if (conta.FieldByName(QStringLiteral("n")).AsInteger() > 0) continue;
        // The handle of 0 is stored as null. The xml column receives the complete reply, not a
        // section for this event, so events stored by the same query carry the same text.
        gravaEvento(idNota_, {0, quando, ev.evento, ev.protocolo, ev.situacao, ev.retorno, resposta});
    }
    // Reopening brings in the new rows and resets all marks to 0.
    Q_Eventos.Close();
    Q_Eventos.Open();
}

// Prepares IdHTTP1 for the company's server and must succeed before LocalizarEventosManager sends
// its request. On a DataError it shows the message itself and returns false, so the caller just
// leaves.
bool TF_Consultar_Eventos_NFe::validarParametrosManager()
{
    Q_ParametrosEDoc.Close();
    // The note's own company, whose mode chose this path (not the session's company).
    Q_ParametrosEDoc.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Q_NFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    Q_ParametrosEDoc.Open();
    // The event query reaches the XML server of the company (its XML_ columns).
    const QString cnpj = Q_ParametrosEDoc.IsEmpty() ? QString() : Q_ParametrosEDoc.FieldByName(QStringLiteral("CNPJ")).AsString();
    try {
        IdHTTP1.configuraSessao(Q_ParametrosEDoc, cnpj, QStringLiteral("XML"));
    } catch (const data::DataError& e) {
        ui::MessageDlg(QString::fromUtf8(e.what()), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // Read after configuraSessao has succeeded; the delimiter kept here later splits the lines of
    // the reply.
    ServerURL = IdHTTP1.ServerURL();
    e_delimitador = IdHTTP1.Delimitador();
    return true;
}

// Asks the document server for the note's events and stores those whose handle is not yet recorded
// for this note. The reply is delimited text, and its errors and its "no records" answer arrive as
// text too, so both are ruled out before the lines are read.
void TF_Consultar_Eventos_NFe::LocalizarEventosManager()
{
    if (!validarParametrosManager()) return;
    const QString chave = Q_NFe.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    QString resposta;
    try {
        // The order of Campos fixes the positions read below: handle is field 0, the date 1, type
        // 2, protocol 3, situation 4, motive 5 and the XML 6. Changing the list means changing
        // those indexes as well.
        resposta = IdHTTP1.get(TClienteManager::caminho(
            QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
            {{QStringLiteral("Campos"), QStringLiteral("handle,datahoraevento,tipo,protocolo,situacao,motivo,xmldestinatario")},
             {QStringLiteral("Visao"), QStringLiteral("TspdVWEventos")},
             {QStringLiteral("Filtro"), QStringLiteral("chavenota=") + chave}}));
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Erro ao executar consulta:") + QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    if (IdHTTP1.validaExceptionSemRetornarExcecao(resposta)) {
        ui::MessageDlg(QStringLiteral("Ocorreu um erro ao executar consulta: \"") + resposta + QLatin1Char('"'),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (nenhumRegistroManager(resposta)) {
        ui::MessageDlg(QStringLiteral("Nenhum registro encontrado."), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    // The two-character break comes first in the pattern. Otherwise CR LF would count as two
    // breaks, and the extra empty lines would upset the step of two in the loop.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    const QStringList linhas = resposta.split(quebra);
    // Just the lines at positions 0, 2, 4 and so on are taken as events.
    for (int i = 0; i < linhas.size(); i += 2) {
        if (linhas[i].trimmed().isEmpty()) continue;
        const QStringList f = separaCamposEvento(linhas[i], e_delimitador);
        bool ok = false;
        // Column 0 must be a plain number; a line whose first field is anything else is passed
        // over. Since value() returns an empty string past the end, a line with too few fields
        // does not fail.
        const double handle = f.value(0).trimmed().toDouble(&ok);
        if (!ok) continue;
        data::Query conta(QStringLiteral("Data_Base"));
        conta.SQL.Add("select count(1) n from norva_nfe.nota_fiscal_eventos ");
        conta.SQL.Add(" where id_nota_fiscal = :id_nota_fiscal ");
        conta.SQL.Add("   and handle_edoc = :handle_edoc ");
        conta.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(idNota_);
        conta.ParamByName(QStringLiteral("handle_edoc")).SetAsFloat(handle);
        conta.Open();
        if (conta.FieldByName(QStringLiteral("n")).AsInteger() > 0) continue;
        // Takes the date apart by position and expects year, month, day: 2024-03-05 gives day 05
        // from position 8, month 03 from position 5 and year 2024, so 05/03/2024. Anything that is
        // no real date is stored as null.
        const QString d = f.value(1).trimmed();
        const QDate dia = QDate::fromString(d.mid(8, 2) + QLatin1Char('/') + d.mid(5, 2) + QLatin1Char('/') + d.left(4),
                                            QStringLiteral("dd/MM/yyyy"));
        QString xml = f.value(6);
        // Removes the CDATA wrapper so that the stored text, and later the exported file, begins
        // with the XML itself.
        xml.remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>"));
        // The server gives the date only.
        gravaEvento(idNota_, {handle, dia.isValid() ? QDateTime(dia, QTime(0, 0)) : QDateTime(), f.value(2), f.value(3),
                              f.value(4), f.value(5), xml});
    }
    Q_Eventos.Close();
    Q_Eventos.Open();
}

// Writes one file for each row that is ticked and has XML. Cancelling the folder choice ends it
// without a message, and when no row qualifies the question about opening the folder is not asked.
void TF_Consultar_Eventos_NFe::B_ExportarClick(QObject*)
{
    QString pasta;
    if (!ui::dialogs().SelectFolder(QStringLiteral("Selecione a pasta"), pasta) || pasta.isEmpty()) return;
    const QString chave = Q_NFe.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
    int gravados = 0;
    if (!Q_Eventos.Active() || Q_Eventos.IsEmpty()) return;
    const data::Bookmark b = Q_Eventos.GetBookmark();
    Q_Eventos.DisableControls();
    try {
        for (Q_Eventos.First(); !Q_Eventos.Eof(); Q_Eventos.Next()) {
            if (Q_Eventos.FieldByName(QStringLiteral("CHECK")).AsInteger() != 1) continue;
            // A ticked event without stored XML is skipped, so it leaves no empty file and does
            // not count.
            if (Q_Eventos.FieldByName(QStringLiteral("XML")).IsNull()) continue;
            const QString arquivo = QDir(pasta).filePath(nomeArquivoEvento(
                chave, Q_Eventos.FieldByName(QStringLiteral("TIPO")).AsString(),
                Q_Eventos.FieldByName(QStringLiteral("ID_NOTA_FISCAL_EVENTOS")).AsFloat()));
            QFile f(arquivo);
            // The size is taken from the UTF-8 bytes, not the characters, because write reports
            // bytes; an accented letter takes more than one.
            const QByteArray x = Q_Eventos.FieldByName(QStringLiteral("XML")).AsString().toUtf8();
            // A file that cannot be opened or is written short stops the export, while files
            // already written stay in the folder. Exporting the same row again replaces its file.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(x) != x.size())
                throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
            ++gravados;
        }
    } catch (...) {
        // The row position and the grid's repainting are restored before the error travels on;
        // otherwise the grid would stay frozen after a failed export.
        Q_Eventos.GotoBookmark(b);
        Q_Eventos.EnableControls();
        throw;
    }
    Q_Eventos.GotoBookmark(b);
    Q_Eventos.EnableControls();
    if (gravados > 0
        && ui::MessageDlg(QStringLiteral("Arquivos salvos na pasta selecionada. Deseja abrir a pasta?"),
                          ui::MsgDlgType::Confirmation, ui::mbYesNo)
               == ui::mrYes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(pasta));
}

}  // namespace edoc_control
