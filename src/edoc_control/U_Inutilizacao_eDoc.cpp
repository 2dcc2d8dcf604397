/*
 * Drives a dialog that voids a range of document numbers and lists the voidings granted so far,
 * with helpers written to be shared with a second voiding dialog. A click on the save button asks
 * for confirmation, checks the entry, refuses a range that overlaps a stored one, and then sends
 * the request to the server or to the in-process component. A row is inserted only when the
 * outcome carries a protocol, after which the history is reopened and the entry cleared. The
 * document kind, last protocol and last message are module-wide, so all instances of the dialog
 * share them, and the kind must be set before the dialog is shown for the history to match it.
 */
#include "edoc_control/U_Inutilizacao_eDoc.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;
namespace net = platform::net;

namespace {

// Module-wide, as long as the module is loaded.
double g_tipoInutilizacao = 0;
// Written by validaRetornoInutilizacao on the server path. The in-process branch of
// executarInutilizacao does not set them itself, so after it they may still hold an earlier
// voiding.
QString g_protocolo, g_retorno;

// Works on a copy because remove changes the string in place. For example, "12.345.678/0001-90"
// becomes "12345678000190".
QString soDigitos(const QString& s) { return QString(s).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// The text with the first comma and what is before it removed (nothing when no comma is left).
QString depoisDaVirgula(const QString& s)
{
    // Only the first comma counts: "a,b,c" gives "b,c". A space after the comma stays in the
    // result.
    const int i = int(s.indexOf(QLatin1Char(',')));
    return i < 0 ? s : s.mid(i + 1);
}

}  // namespace

std::optional<TFalhaFaixa> VerificaFaixaInutilizacao(const QString& inicial, const QString& final, const QString& serie,
                                                     const QString& motivo, const std::optional<QString>& emitente)
{
    if (inicial.trimmed().isEmpty()) return TFalhaFaixa{QStringLiteral("O Campo faixa inicial deve ser preenchido!")};
    if (final.trimmed().isEmpty()) return TFalhaFaixa{QStringLiteral("O Campo faixa final deve ser preenchido!")};
    if (serie.trimmed().isEmpty()) return TFalhaFaixa{QStringLiteral("O Campo Série deve ser preenchido!")};
    // No emitter at all skips this check, while a given one that is blank or "0" fails it. Callers
    // without an emitter must therefore leave the argument out rather than pass an empty text.
    if (emitente && (emitente->trimmed().isEmpty() || emitente->trimmed() == QLatin1String("0")))
        return TFalhaFaixa{QStringLiteral("O Emitente deve ser preenchido!")};
    // toLongLong clears its flag on stray characters and on overflow, so "12a" is refused together
    // with zero and negative numbers.
    bool okIni = false, okFin = false;
    const qlonglong ini = inicial.trimmed().toLongLong(&okIni), fin = final.trimmed().toLongLong(&okFin);
    // A number typed wrong is no range at all: it goes no further than an inverted one.
    if (!okIni || !okFin || ini <= 0 || fin <= 0)
        return TFalhaFaixa{QStringLiteral("Informe números válidos nas faixas inicial e final!")};
    // Equal ends are accepted, so 7 to 7 voids the single number 7. This is the only failure
    // marked as a warning.
    if (fin < ini)
        return TFalhaFaixa{QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"), true};
    // The length is taken untrimmed, so blanks at the ends count towards the 15.
    if (motivo.size() < 15)
        return TFalhaFaixa{QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!")};
    return std::nullopt;
}

void ExigeProtocoloInutilizacao(const QString& protocolo)
{
    if (protocolo.trimmed().isEmpty())
        throw data::DataError(QStringLiteral("A resposta da inutilização não trouxe o número do protocolo: "
                                             "a faixa não foi gravada."));
}

// The table and the filter go into the SQL as text while the values are bound as parameters, so
// each placeholder named in the filter needs its pair in the list. Stored text must match the
// trimmed series exactly for a row to count.
void RecusaFaixaJaInutilizada(const QString& tabela, const QString& filtro,
                              const QList<QPair<QString, double>>& valores, const QString& serie,
                              const QString& inicial, const QString& final)
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add(QStringLiteral("SELECT NUMERO_INICIAL, NUMERO_FINAL, NUMERO_PROTOCOLO FROM ") + tabela);
    q.SQL.Add(" WHERE NUMERO_PROTOCOLO IS NOT NULL AND SERIE = :SERIE");
    // Two ranges overlap when each begins no later than the other ends. With 10 to 20 stored, a
    // request for 15 to 30 is refused since 10 <= 30 and 20 >= 15, but 21 to 30 passes because 20
    // >= 21 fails.
    q.SQL.Add("   AND NUMERO_INICIAL <= :FINAL AND NUMERO_FINAL >= :INICIAL");
    q.SQL.Add(QStringLiteral("   AND ") + filtro);
    q.SQL.Add(" ORDER BY NUMERO_INICIAL");
    q.ParamByName(QStringLiteral("SERIE")).SetAsString(serie.trimmed());
    q.ParamByName(QStringLiteral("INICIAL")).SetAsFloat(inicial.trimmed().toDouble());
    q.ParamByName(QStringLiteral("FINAL")).SetAsFloat(final.trimmed().toDouble());
    for (const auto& [nome, valor] : valores) q.ParamByName(nome).SetAsFloat(valor);
    q.Open();
    // Only the first row is looked at; with several overlaps, the message names the one with the
    // lowest starting number.
    if (q.Eof()) return;
    throw data::DataError(QStringLiteral("A faixa %1 a %2 da série %3 já foi inutilizada (protocolo %4): nada foi enviado.")
                              .arg(q.FieldByName(QStringLiteral("NUMERO_INICIAL")).AsString(),
                                   q.FieldByName(QStringLiteral("NUMERO_FINAL")).AsString(), serie.trimmed(),
                                   q.FieldByName(QStringLiteral("NUMERO_PROTOCOLO")).AsString()));
}

// The query behind the grid must supply these field names, including the alias MOTIVO_FORMATADO.
void ColunasInutilizacoes(ui::DBGrid& g)
{
    g.AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 50);
    g.AddColumn(QStringLiteral("NUMERO_INICIAL"), QStringLiteral("Faixa Inicial"), 80);
    g.AddColumn(QStringLiteral("NUMERO_FINAL"), QStringLiteral("Faixa Final"), 80);
    g.AddColumn(QStringLiteral("MOTIVO_FORMATADO"), QStringLiteral("Motivo"), 300);
    g.AddColumn(QStringLiteral("DATA_CRIACAO"), QStringLiteral("Data"), 120);
    g.AddColumn(QStringLiteral("NUMERO_PROTOCOLO"), QStringLiteral("Protocolo"), 110);
    g.AddColumn(QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário"), 100);
}

bool ConfirmaInutilizacao()
{
    return ui::application().MessageBox(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"),
                                        QStringLiteral("Confirmação"), ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

// Runs the action only when the check found nothing. Errors escaping the action are raised again
// under a common heading, while Abort passes unchanged so that a cancelled operation does not turn
// into an error message.
void InutilizaFaixa(const std::optional<TFalhaFaixa>& falha, const std::function<void()>& executa)
{
    if (falha) {
        ui::MessageDlg(falha->mensagem, falha->aviso ? ui::MsgDlgType::Warning : ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    try {
        executa();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao Inutilizar numeração!\r") + QString::fromUtf8(e.what()));
    }
}

// Reports and returns without raising again, so a caller that ends its handler here carries on as
// if the call had finished normally.
void FalhaInutilizacao(const std::exception& e)
{
    ui::MessageDlg(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + QString::fromUtf8(e.what()),
                   ui::MsgDlgType::Error, ui::mbOK);
}

// Being static, this can be called before a dialog exists. A change made while one is open reaches
// its grid only when abrirHistorico next runs.
void TF_Inutilizacao_eDoc::setarTipoInutilizacao(double p) { g_tipoInutilizacao = p; }
double TF_Inutilizacao_eDoc::tipoInutilizacao() { return g_tipoInutilizacao; }
void TF_Inutilizacao_eDoc::setarProtocolo(const QString& p) { g_protocolo = p; }
void TF_Inutilizacao_eDoc::setarRetorno(const QString& r) { g_retorno = r; }
QString TF_Inutilizacao_eDoc::protocolo() { return g_protocolo; }
QString TF_Inutilizacao_eDoc::retorno() { return g_retorno; }

TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_Inutilizacao_eDoc"))
{
    SetCaption(QStringLiteral("Inutilização"));
    SetClientSize(920, 420);
    // There is no separate step to start an entry: the first change in a field begins the row,
    // through campoAlterado.
    B_Novo->setVisible(false);
    ui::setCaption(B_Grava, QStringLiteral("&Inutilizar"));
    ui::setHint(B_Grava, QStringLiteral("Inutiliza faixa de numeração"));

    auto* painel = new ui::Panel(this, QStringLiteral("pnlEntrada"));
    ui::setAlign(painel, ui::Align::Top, 110);
    const auto rotulo = [&](const char* nome, const QString& texto, int x, int y) {
        auto* l = new ui::Label(painel, QString::fromLatin1(nome), texto);
        ui::setBounds(l, x, y, 90, 16);
    };
    const auto edit = [&](const char* nome, int x, int y, int w) {
        auto* e = new ui::Edit(painel, QString::fromLatin1(nome));
        ui::setBounds(e, x, y, w, 22);
        // All four edits share this handler, so whichever is changed first begins the row.
        e->OnChange = [this](QObject*) { campoAlterado(); };
        return e;
    };
    rotulo("lblSerie", QStringLiteral("Série"), 8, 6);
    edtSerie = edit("edtSerie", 8, 24, 60);
    edtSerie->setMaxLength(3);
    rotulo("lblFaixaInicial", QStringLiteral("Faixa Inicial"), 80, 6);
    edtFaixaInicial = edit("edtFaixaInicial", 80, 24, 110);
    // Nine digits fit exactly in the double used for the query parameters, so no number is rounded
    // on its way to the database.
    edtFaixaInicial->setMaxLength(9);
    rotulo("lblFaixaFinal", QStringLiteral("Faixa Final"), 200, 6);
    edtFaixaFinal = edit("edtFaixaFinal", 200, 24, 110);
    edtFaixaFinal->setMaxLength(9);
    rotulo("lblOperacao", QStringLiteral("Operação"), 320, 6);
    cmbOperacao = new ui::ComboBox(painel, QStringLiteral("cmbOperacao"));
    cmbOperacao->SetItems({QStringLiteral("0 - Entrada"), QStringLiteral("1 - Saída")});
    cmbOperacao->SetItemIndex(1);
    ui::setBounds(cmbOperacao, 320, 24, 120, 22);
    // The choice changes only with the mouse.
    cmbOperacao->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) { key = 0; };
    cmbOperacao->OnKeyPress = [](QObject*, QChar& key) { key = QChar(); };
    rotulo("lblMotivo", QStringLiteral("Motivo"), 8, 52);
    edtMotivo = edit("edtMotivo", 8, 70, 904);
    edtMotivo->setMaxLength(60);

    grdInutilizacoes = new ui::DBGrid(this, QStringLiteral("grdInutilizacoes"));
    ui::setAlign(grdInutilizacoes, ui::Align::Client);
    grdInutilizacoes->SetDataSource(&DS_Inutilizacoes);
    ColunasInutilizacoes(*grdInutilizacoes);
    grdInutilizacoes->AddColumn(QStringLiteral("INDICADOR_OPERACAO"), QStringLiteral("Operação"), 60);

    Q_Inutilizacoes.SQL.Add("SELECT I.ID_INUTILIZACAO_NFE, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, I.MOTIVO,");
    Q_Inutilizacoes.SQL.Add("       SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, I.DATA_CRIACAO, I.USUARIO_CRIACAO,");
    Q_Inutilizacoes.SQL.Add("       I.CODIGO_EMPRESA, I.NUMERO_PROTOCOLO, I.INDICADOR_OPERACAO, I.XML");
    Q_Inutilizacoes.SQL.Add("  FROM NORVA_MAT.INUTILIZACAO_NFE I");
    Q_Inutilizacoes.SQL.Add(" WHERE I.CODIGO_EMPRESA = :EMPRESA");
    Q_Inutilizacoes.SQL.Add("   AND I.NUMERO_PROTOCOLO IS NOT NULL");
    // With NFSE at 0 the first half is true and every series of the company is listed. Any other
    // value limits the list to the series held in SERIE_NFSE.
    Q_Inutilizacoes.SQL.Add("   AND (:NFSE = 0 OR I.SERIE = (SELECT V.SERIE_NFSE FROM NORVA_VEN.PARAMETROS V");
    Q_Inutilizacoes.SQL.Add("                                  WHERE V.CODIGO_EMPRESA = :EMPRESA))");
    // The key breaks ties between rows created within the same second, keeping the newest first.
    Q_Inutilizacoes.SQL.Add(" ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");

    B_Grava->OnClick = [this](QObject* s) { B_GravaClick(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TF_Inutilizacao_eDoc::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    // The company must be known before the history is opened, because it is a parameter of that
    // query and is later written to the row.
    empresa_ = U_NORVA::RetornaEmpresa().toDouble();
    abrirHistorico();
    limparEntrada();
    edtSerie->setFocus();
}

void TF_Inutilizacao_eDoc::abrirHistorico()
{
    Q_Inutilizacoes.Close();
    Q_Inutilizacoes.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
    Q_Inutilizacoes.ParamByName(QStringLiteral("NFSE")).SetAsFloat(g_tipoInutilizacao);
    Q_Inutilizacoes.Open();
}

// Takes one sequence number per entry, however many keystrokes follow: typing "123" draws a number
// at the "1" and returns early for the rest. An entry that is abandoned leaves a gap in the keys.
void TF_Inutilizacao_eDoc::campoAlterado()
{
    if (limpando_ || id_ != 0) return;
    // The row begins at the first change, with the operation shown at that moment.
    id_ = U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_MAT.SQ_INUTILIZACAO_NFE"));
    operacao_ = cmbOperacao->ItemIndex() == 0 ? 0 : 1;
}

// The flag keeps a change event raised by the clearing from beginning a new row and drawing a
// sequence number. The operation box keeps its choice, which is read again at the next first
// change.
void TF_Inutilizacao_eDoc::limparEntrada()
{
    limpando_ = true;
    for (ui::Edit* e : {edtSerie, edtFaixaInicial, edtFaixaFinal, edtMotivo}) e->SetText({});
    limpando_ = false;
    id_ = 0;
}

void TF_Inutilizacao_eDoc::B_GravaClick(QObject*)
{
    if (ConfirmaInutilizacao()) inutiliza();
}

void TF_Inutilizacao_eDoc::inutiliza()
{
    // The range and series are trimmed here so that the checked, sent and stored values agree; the
    // reason goes on as typed.
    const QString ini = edtFaixaInicial->Text().trimmed(), fin = edtFaixaFinal->Text().trimmed();
    const QString serie = edtSerie->Text().trimmed(), motivo = edtMotivo->Text();
    InutilizaFaixa(VerificaFaixaInutilizacao(ini, fin, serie, motivo),
                   [&] { executarInutilizacao(ini, fin, empresa_, serie, motivo); });
}

// Everything runs inside one try, so an overlap, missing parameters or a failed request all end in
// the box of FalhaInutilizacao. Only Abort goes on to the caller.
void TF_Inutilizacao_eDoc::executarInutilizacao(const QString& inicial, const QString& final, double empresa,
                                                const QString& serie, const QString& motivo)
{
    try {
        RecusaFaixaJaInutilizada(QStringLiteral("NORVA_MAT.INUTILIZACAO_NFE"), QStringLiteral("CODIGO_EMPRESA = :EMPRESA"),
                                 {{QStringLiteral("EMPRESA"), empresa}}, serie, inicial, final);
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.MENSAGEIRO,");
        q.SQL.Add("       E.CGC");
        q.SQL.Add("  FROM NORVA_NFE.PARAMETROS P, NORVA_FIS.EMPRESA E");
        q.SQL.Add(" WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA");
        q.SQL.Add("   AND P.CODIGO_EMPRESA = :EMPRESA");
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        q.Open();
        if (q.Eof())
            throw data::DataError(QStringLiteral("Parâmetros não cadastrados para empresa %1! Por Favor verifique!")
                                      .arg(QString::number(empresa, 'f', 0)));
        const QString ano = QString::number(U_NORVA::RetornaDataServidor().date().year() % 100);
        const QString cnpj = soDigitos(q.FieldByName(QStringLiteral("CGC")).AsString());
        // NFS-e goes through the server whatever the company's setting; NF-e does so only when
        // MENSAGEIRO is "M".
        const bool servidor =
            g_tipoInutilizacao != 0 || q.FieldByName(QStringLiteral("MENSAGEIRO")).AsString() == QLatin1String("M");
        if (!servidor) {
            if (!inutilizadorNFe_)
                throw data::DataError(QStringLiteral("O gerenciador de documentos não está aberto para a inutilização."));
            // The year is padded to two digits here: 2005 gives 5 from the remainder and then
            // "05".
            const TRetornoManager r = inutilizadorNFe_(ano.rightJustified(2, QLatin1Char('0')), cnpj, QStringLiteral("55"),
                                                       serie, inicial, final, motivo);
            ui::MessageDlg(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno, ui::MsgDlgType::Information,
                           ui::mbOK);
            // Any other code leaves the entry and its begun key in place, so the user can correct
            // the fields and try again.
            if (r.codigoRetorno != QLatin1String("102")) return;
            // The key has to come from the return value, since gravarLinha has already reset id_
            // when the XML is stored. A null XML is stored as an empty text.
            const int id = gravarLinha(r.protocolo);
            gravarXMLInutilizacao(id, r.XML ? r.XML->join(QStringLiteral("\r\n")) : QString());
            return;
        }
        // Needs the parameter row still open in q, and must come before the post, which reads the
        // group from this same client.
        IdHTTP1.configuraSessao(q, cnpj, QStringLiteral("EDOC"), false);
        const QString caminho = g_tipoInutilizacao != 0 ? QStringLiteral("/ManagerAPIWeb/nfse/inutiliza")
                                                        : QStringLiteral("/ManagerAPIWeb/nfe/inutiliza");
        const QString resposta = IdHTTP1.post(caminho, net::formBody({{QStringLiteral("Grupo"), IdHTTP1.Grupo()},
                                                                      {QStringLiteral("CNPJ"), cnpj},
                                                                      {QStringLiteral("Ano"), ano},
                                                                      {QStringLiteral("Serie"), serie},
                                                                      {QStringLiteral("NFIni"), inicial},
                                                                      {QStringLiteral("NFFin"), final},
                                                                      {QStringLiteral("Justificativa"), motivo}}));
        // Runs before the reply is taken apart: an exception raised here skips the insert and goes
        // to the error box.
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        FalhaInutilizacao(e);
    }
}

void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const QString& retorno)
{
    const TRetornoInutilizacao r = lerRetornoInutilizacao(retorno, IdHTTP1.Delimitador());
    const QString resto = r.motivo.isEmpty() ? r.codigo : r.codigo + QLatin1Char(' ') + r.motivo;
    // Keeps only what follows the first comma: a code "102" with the reason "Aceito, faixa
    // inutilizada" gives " faixa inutilizada". Without a comma the whole text is shown.
    const QString mensagem = resto.contains(QLatin1Char(',')) ? depoisDaVirgula(resto) : resto;
    // Checked ahead of the setters so that a reply without a protocol does not overwrite the
    // module-wide values.
    ExigeProtocoloInutilizacao(r.protocolo);
    setarProtocolo(r.protocolo);
    setarRetorno(mensagem);
    gravarLinha(r.protocolo);
    ui::MessageDlg(mensagem, ui::MsgDlgType::Information, ui::mbOK);
}

// Reads the series, range and reason from the edit fields, not from the values that were sent, so
// the fields must still hold the voided entry when this is called.
int TF_Inutilizacao_eDoc::gravarLinha(const QString& protocolo)
{
    ExigeProtocoloInutilizacao(protocolo);
    // Covers a call made before any field change has begun a row, which would otherwise be
    // inserted with key 0.
    if (id_ == 0) campoAlterado();
    data::Query ins(QStringLiteral("Data_Base"));
    ins.SQL.Add("INSERT INTO NORVA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO,");
    ins.SQL.Add("       DATA_CRIACAO, USUARIO_CRIACAO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO)");
    ins.SQL.Add("VALUES (:ID, :SERIE, :INICIAL, :FINAL, :MOTIVO, SYSDATE, USER, :EMPRESA, :PROTOCOLO, :OPERACAO)");
    ins.ParamByName(QStringLiteral("ID")).SetAsFloat(id_);
    ins.ParamByName(QStringLiteral("SERIE")).SetAsString(edtSerie->Text().trimmed());
    ins.ParamByName(QStringLiteral("INICIAL")).SetAsFloat(edtFaixaInicial->Text().trimmed().toDouble());
    ins.ParamByName(QStringLiteral("FINAL")).SetAsFloat(edtFaixaFinal->Text().trimmed().toDouble());
    ins.ParamByName(QStringLiteral("MOTIVO")).SetAsString(edtMotivo->Text());
    ins.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
    ins.ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
    ins.ParamByName(QStringLiteral("OPERACAO")).SetAsFloat(operacao_);
    ins.ExecSQL();
    // Copied before limparEntrada sets id_ back to 0.
    const int id = int(id_);
    abrirHistorico();
    limparEntrada();
    return id;
}

// Updates a row that gravarLinha has already inserted. A failure is raised again with its own
// heading, and executarInutilizacao then shows it in its box.
void TF_Inutilizacao_eDoc::gravarXMLInutilizacao(int id, const QString& xml)
{
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("UPDATE NORVA_MAT.INUTILIZACAO_NFE SET XML = :XML WHERE ID_INUTILIZACAO_NFE = :ID");
        q.ParamByName(QStringLiteral("XML")).SetAsString(xml);
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q.ExecSQL();
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar o XML da inutilizacao!\r") + QString::fromUtf8(e.what()));
    }
    // The history query also selects XML, so it is reopened to pick up the new value.
    abrirHistorico();
}

}  // namespace edoc_control
