/*
 * Voids a range of CT-e numbers for an issuing carrier and lists the ranges already voided for it.
 * Showing the form loads the permitted companies, reserves the id of the next record and proposes
 * the carrier whose CNPJ is that of the company. The void button confirms, checks the range, posts
 * it to the messaging server and, once the answer holds a protocol, inserts the record and reads
 * the grid again. The emitter id is shared state: the emitter edit sets it, and the grid, the
 * duplicate check, the request and the insert all use it.
 */
#include "edoc_control/U_Inutilizacao_CTe.h"

#include "edoc_control/U_Inutilizacao_eDoc.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpressionValidator>

#include <algorithm>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;
namespace net = platform::net;

namespace {

// Shown in place of sending the request when the company's MENSAGEIRO parameter is anything but
// "M".
const char* const kAvisoSefaz =
    "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
    "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001";

// The issuing carriers: entities with a carrier row that issues transport documents.
const char* const kEmitentes = "SELECT E.ID_ENTIDADE, E.CODIGO_ENTIDADE, E.NOME, NORVA.SO_NUMERO(E.CGC_CPF) CNPJ "
                               "FROM NORVA_VEN.ENTIDADE E WHERE EXISTS (SELECT 1 FROM NORVA_VEN.TRANSPORTADORA T "
                               "WHERE T.ID_ENTIDADE = E.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)";

// The first issuing carrier matching `condicao` (its parameter :VALOR); an empty query when none.
std::unique_ptr<data::Query> emitente(const QString& condicao, const data::Value& valor)
{
    // `condicao` is joined to the statement as SQL, so it must be fixed text containing :VALOR;
    // the value itself is bound. The query comes back open on its first row, and the caller owns
    // it.
    auto q = std::make_unique<data::Query>(QStringLiteral("Data_Base"));
    q->SQL.SetText(QString::fromLatin1(kEmitentes) + QStringLiteral(" AND ") + condicao);
    q->ParamByName(QStringLiteral("VALOR")).setValue(valor);
    q->Open();
    return q;
}

// Only shows the message; a caller that must stop has to return by itself.
void erro(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Error, ui::mbOK); }

}  // namespace

// Builds the controls, writes the texts of the two queries and wires the events. No query is
// opened here: the data comes with FormShow.
TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_Inutilizacao_CTe"))
{
    SetCaption(QStringLiteral("Inutilização CTe"));
    SetClientSize(920, 440);
    // A new entry starts on its own after each voiding, so the inherited button for it is hidden,
    // and the inherited save button becomes the one that voids.
    B_Novo->setVisible(false);
    ui::setCaption(B_Grava, QStringLiteral("&Inutilizar"));
    ui::setHint(B_Grava, QStringLiteral("Inutiliza faixa de numeração"));

    auto* painel = new ui::Panel(this, QStringLiteral("pnlEntrada"));
    ui::setAlign(painel, ui::Align::Top, 156);
    const auto rotulo = [&](const char* nome, const QString& texto, int x, int y) {
        auto* l = new ui::Label(painel, QString::fromLatin1(nome), texto);
        ui::setBounds(l, x, y, 110, 16);
        return l;
    };
    // `maximo` limits the characters typed: 3 for the series, 9 for the range numbers and the
    // emitter code, 60 for the reason.
    const auto edit = [&](const char* nome, int x, int y, int w, int maximo) {
        auto* e = new ui::Edit(painel, QString::fromLatin1(nome));
        ui::setBounds(e, x, y, w, 22);
        e->setMaxLength(maximo);
        return e;
    };
    rotulo("lblEmpresa", QStringLiteral("Empresa"), 8, 6);
    DBLookupComboBox1 = new ui::ComboBox(painel, QStringLiteral("DBLookupComboBox1"));
    ui::setBounds(DBLookupComboBox1, 8, 24, 420, 22);
    rotulo("lblEmitente", QStringLiteral("Emitente"), 440, 6);
    edtEmitente = edit("edtEmitente", 440, 24, 90, 9);
    // Accepts digits only, and also an empty edit, which edtEmitenteExit reads as no emitter. The
    // edit is the validator's parent and deletes it.
    edtEmitente->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtEmitente));
    sbEmitente = new ui::SpeedButton(painel, QStringLiteral("sbEmitente"), QStringLiteral("..."));
    ui::setBounds(sbEmitente, 534, 24, 24, 22);
    lblNomeEmitente = new ui::Label(painel, QStringLiteral("lblNomeEmitente"), QString());
    lblNomeEmitente->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    // Empty at first: sized to the room it has, not to its first text.
    lblNomeEmitente->SetAutoSize(false);
    ui::setBounds(lblNomeEmitente, 564, 27, 348, 16);
    rotulo("lblSerie", QStringLiteral("Série"), 8, 54);
    edtSerie = edit("edtSerie", 8, 72, 60, 3);
    rotulo("lblFaixaInicial", QStringLiteral("Faixa Inicial"), 80, 54);
    edtFaixaInicial = edit("edtFaixaInicial", 80, 72, 110, 9);
    rotulo("lblFaixaFinal", QStringLiteral("Faixa Final"), 200, 54);
    edtFaixaFinal = edit("edtFaixaFinal", 200, 72, 110, 9);
    rotulo("lblMotivo", QStringLiteral("Motivo"), 8, 102);
    edtMotivo = edit("edtMotivo", 8, 120, 904, 60);

    grdInutilizacoes = new ui::DBGrid(this, QStringLiteral("grdInutilizacoes"));
    ui::setAlign(grdInutilizacoes, ui::Align::Client);
    grdInutilizacoes->SetDataSource(&DS_Inutilizacoes);
    ColunasInutilizacoes(*grdInutilizacoes);

    Q_Empresa.SQL.Add("SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA E");
    // Only companies in the list of permitted ones are offered.
    Q_Empresa.SQL.Add(" WHERE E.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)");
    Q_Inutilizacoes.SQL.Add("SELECT I.ID_CTE_INUTILIZACAO, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, I.MOTIVO,");
    Q_Inutilizacoes.SQL.Add("       SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, I.DATA_CRIACAO, I.USUARIO_CRIACAO,");
    Q_Inutilizacoes.SQL.Add("       I.CODIGO_EMPRESA, I.NUMERO_PROTOCOLO, I.ID_ENTIDADE_EMIT");
    Q_Inutilizacoes.SQL.Add("  FROM NORVA_FIS.CTE_INUTILIZACAO I");
    // The list is limited to entries with a protocol and to one emitter; atualizaGrid binds
    // :EMITENTE before each opening.
    Q_Inutilizacoes.SQL.Add(" WHERE I.NUMERO_PROTOCOLO IS NOT NULL");
    Q_Inutilizacoes.SQL.Add("   AND I.ID_ENTIDADE_EMIT = :EMITENTE");
    Q_Inutilizacoes.SQL.Add(" ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC");

    B_Grava->OnClick = [this](QObject* s) { B_GravaClick(s); };
    DBLookupComboBox1->OnChange = [this](QObject* s) {
        // Filling the list in FormShow can fire this event too. The flag keeps it from querying
        // with a half loaded list.
        if (!carregando_) DBLookupComboBox1CloseUp(s);
    };
    edtEmitente->OnExit = [this](QObject* s) { edtEmitenteExit(s); };
    edtEmitente->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers) {
        // F3 in the emitter edit opens the same search as the button beside it.
        if (key == Qt::Key_F3) sbEmitenteClick(s);
    };
    sbEmitente->OnClick = [this](QObject* s) { sbEmitenteClick(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

// Maps the selected line to its company code through empresas_, which holds the codes in the order
// of the combo box lines. With nothing selected the result is 0.
double TF_Inutilizacao_CTe::empresa() const
{
    const int i = DBLookupComboBox1->ItemIndex();
    return i >= 0 && i < int(empresas_.size()) ? empresas_[std::size_t(i)] : 0;
}

void TF_Inutilizacao_CTe::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    // Held until the list and the selection are both set, so that the change handler stays quiet
    // in between.
    carregando_ = true;
    Q_Empresa.Close();
    Q_Empresa.Open();
    std::vector<std::pair<QString, double>> lista;
    for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next()) {
        const double codigo = Q_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        // The code is padded to two digits, so company 3 reads "(03)" and sorts before "(10)"; as
        // plain "(3)" it would come after it.
        lista.emplace_back(QStringLiteral("(%1) ").arg(qlonglong(codigo), 2, 10, QLatin1Char('0')) +
                               Q_Empresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                           codigo);
    }
    // Text and code are sorted as pairs, so each code stays with its line; the loop below then
    // fills both lists in the same order.
    std::sort(lista.begin(), lista.end());
    QStringList textos;
    empresas_.clear();
    for (const auto& [texto, codigo] : lista) {
        textos << texto;
        empresas_.push_back(codigo);
    }
    DBLookupComboBox1->SetItems(textos);
    const double atual = U_NORVA::RetornaEmpresa().toDouble();
    const auto it = std::find(empresas_.begin(), empresas_.end(), atual);
    // When the current company is not among the permitted ones, nothing is selected and empresa()
    // returns 0.
    DBLookupComboBox1->SetItemIndex(it == empresas_.end() ? -1 : int(it - empresas_.begin()));
    carregando_ = false;
    novaLinha();
    // Called directly because the change handler was held back during the loading. It needs the
    // company selection made above.
    setarEmitenteDefault();
    edtSerie->setFocus();
}

// Takes the record id from the sequence in advance; validaRetornoInutilizacao inserts with it and
// then calls this again for the next entry. An id that is never used leaves a gap in the
// numbering.
void TF_Inutilizacao_CTe::novaLinha()
{
    id_ = U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIS.SQ_CTE_INUTILIZACAO"));
    // The emitter edit is not in this list, so several ranges can be voided in a row for the same
    // emitter.
    for (ui::Edit* e : {edtSerie, edtFaixaInicial, edtFaixaFinal, edtMotivo}) e->SetText({});
}

// Looks for an issuing carrier with the CNPJ of the selected company, both reduced to digits so
// that punctuation doesn't matter. Its id is kept in transportadoraPropria_, which later decides
// whether the company is stored with the record.
void TF_Inutilizacao_CTe::setarEmitenteDefault()
{
    transportadoraPropria_ = 0;
    const auto q = emitente(QStringLiteral("NORVA.SO_NUMERO(E.CGC_CPF) = (SELECT NORVA.SO_NUMERO(EM.CGC) FROM "
                                           "NORVA_FIS.EMPRESA EM WHERE EM.CODIGO_EMPRESA = :VALOR)"),
                            data::Value(empresa()));
    // Without such a carrier the emitter stays as it was, and transportadoraPropria_ remains 0.
    if (q->IsEmpty()) return;
    idEntidadeEmit_ = transportadoraPropria_ = q->FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat();
    // The code is proposed only into an empty or zero edit; a code already there is kept.
    if (edtEmitente->Text().trimmed().toDouble() == 0)
        edtEmitente->SetText(q->FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsString());
    // Derives name, emitter id and grid from the code now in the edit, so a code that was kept
    // replaces the id set just above.
    edtEmitenteExit(edtEmitente);
}

void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp(QObject*)
{
    atualizaGrid();
    setarEmitenteDefault();
}

// Resolves the typed code to name and id. An empty edit reads as 0, and both it and a code that is
// not an issuing carrier clear the name and set the id to 0, so the id never stays behind from an
// earlier emitter.
void TF_Inutilizacao_CTe::edtEmitenteExit(QObject*)
{
    const double codigo = edtEmitente->Text().trimmed().toDouble();
    const auto q = emitente(QStringLiteral("E.CODIGO_ENTIDADE = :VALOR"), data::Value(codigo));
    lblNomeEmitente->setText(codigo != 0 && !q->IsEmpty() ? q->FieldByName(QStringLiteral("NOME")).AsString() : QString());
    idEntidadeEmit_ = codigo != 0 && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat() : 0;
    atualizaGrid();
}

void TF_Inutilizacao_CTe::sbEmitenteClick(QObject*)
{
    edtEmitente->setFocus();
    if (framework::F_PesquisaGlobal5) {
        const QVariant r = framework::F_PesquisaGlobal5->Open(
            QStringLiteral("SELECT E.CODIGO_ENTIDADE \"Emitente\", E.NOME \"Razão Social\", E.ID_ENTIDADE FROM NORVA_VEN.ENTIDADE E "
                           "WHERE EXISTS (SELECT 1 FROM NORVA_VEN.TRANSPORTADORA T WHERE T.ID_ENTIDADE = E.ID_ENTIDADE "
                           "AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1) ORDER BY E.NOME"),
            3, 2, 1, framework::pgWordSearch, QString());
        // A search closed without a choice returns an invalid or null value, and the edit then
        // keeps its code.
        if (r.isValid() && !r.isNull()) {
            // The search result is the entity's id, while the edit works with the code, so it is
            // translated before it is shown.
            const QVariant codigo = U_NORVA::BuscaValor(QStringLiteral("NORVA_VEN.ENTIDADE"), QStringLiteral("CODIGO_ENTIDADE"),
                                                        QStringLiteral("ID_ENTIDADE"), {}, r);
            edtEmitente->SetText(codigo.toString());
        }
    }
    // Run after a choice and after a cancelled search alike, because setting the text from code is
    // not the same as leaving the edit.
    edtEmitenteExit(edtEmitente);
}

// Closed first, so that the statement runs again with the emitter now in force.
void TF_Inutilizacao_CTe::atualizaGrid()
{
    Q_Inutilizacoes.Close();
    Q_Inutilizacoes.ParamByName(QStringLiteral("EMITENTE")).SetAsFloat(idEntidadeEmit_);
    Q_Inutilizacoes.Open();
}

void TF_Inutilizacao_CTe::B_GravaClick(QObject*)
{
    // Nothing is read from the edits or sent until the question has been confirmed.
    if (ConfirmaInutilizacao()) inutiliza();
}

// Copies the inputs once and hands the same values to the check and, through the callback, to the
// sending. The reason is the one text that isn't trimmed.
void TF_Inutilizacao_CTe::inutiliza()
{
    const QString ini = edtFaixaInicial->Text().trimmed(), fin = edtFaixaFinal->Text().trimmed();
    const QString serie = edtSerie->Text().trimmed(), motivo = edtMotivo->Text();
    // An emitter id of 0 is passed to the check as empty text, the same as an input left blank;
    // other ids are written without decimals.
    const QString emissor = idEntidadeEmit_ == 0 ? QString() : QString::number(idEntidadeEmit_, 'f', 0);
    InutilizaFaixa(VerificaFaixaInutilizacao(ini, fin, serie, motivo, emissor),
                   [&] { executarInutilizacao(ini, fin, empresa(), serie, motivo); });
}

// Checks for an earlier voiding, loads the connection parameters, posts the range and has the
// answer stored. The parameters belong to the company, while the CNPJ sent is the emitter's, so
// the two may differ.
void TF_Inutilizacao_CTe::executarInutilizacao(const QString& inicial, const QString& final, double empresa,
                                               const QString& serie, const QString& motivo)
{
    try {
        // Asked before the server is contacted, and only among the ranges of this emitter, because
        // another emitter may use the same series and numbers.
        RecusaFaixaJaInutilizada(QStringLiteral("NORVA_FIS.CTE_INUTILIZACAO"), QStringLiteral("ID_ENTIDADE_EMIT = :EMITENTE"),
                                 {{QStringLiteral("EMITENTE"), idEntidadeEmit_}}, serie, inicial, final);
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.MENSAGEIRO");
        q.SQL.Add("  FROM NORVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = :EMPRESA");
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        q.Open();
        if (q.IsEmpty()) {
            // Without a parameter row there is no host or user to connect with, so it ends here,
            // with nothing sent or stored.
            erro(QStringLiteral("Parâmetros não cadastrados para empresa %1! Por Favor verifique!").arg(QString::number(empresa, 'f', 0)));
            return;
        }
        // The year comes from the server date, not from the workstation clock, and is reduced to
        // its last two digits: 2024 gives 24.
        const QString ano = QString::number(U_NORVA::RetornaDataServidor().date().year() % 100);
        const auto doEmissor = emitente(QStringLiteral("E.ID_ENTIDADE = :VALOR"), data::Value(idEntidadeEmit_));
        const QString cnpj = doEmissor->IsEmpty() ? QString() : doEmissor->FieldByName(QStringLiteral("CNPJ")).AsString();
        if (q.FieldByName(QStringLiteral("MENSAGEIRO")).AsString() != QLatin1String("M")) {
            erro(QString::fromUtf8(kAvisoSefaz));
            return;
        }
        // Takes its settings from the parameter row, so `q` must still be open on that row.
        IdHTTP1.configuraSessao(q, cnpj, QStringLiteral("EDOC"), false);
        QList<QPair<QString, QString>> campos;
        QString arquivo;
        // Each pair goes two ways: as a line of `arquivo`, also when its value is empty, and as a
        // form field of its own only when it has one. Series 1 gives the line "Serie=1" and the
        // field Serie.
        for (const auto& [nome, valor] : {std::pair{QStringLiteral("Ano"), ano}, std::pair{QStringLiteral("cnpj"), cnpj},
                                           std::pair{QStringLiteral("Serie"), serie}, std::pair{QStringLiteral("CTIni"), inicial},
                                           std::pair{QStringLiteral("CTFin"), final},
                                           std::pair{QStringLiteral("Justificativa"), motivo}}) {
            arquivo += nome + QLatin1Char('=') + valor + QStringLiteral("\r\n");
            if (!valor.isEmpty()) campos.append({nome, valor});
        }
        // The server reads the six lines once more from "arquivo", encoded before the form encodes it again.
        campos.append({QStringLiteral("arquivo"), QString::fromLatin1(net::percentEncode(arquivo))});
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/cte/inutiliza"), net::formBody(campos));
        // The answer is validated before it is taken apart, using the delimiter the session was
        // set up with; a failure raised here keeps the record from being inserted.
        validaInutilizacao(resposta, IdHTTP1.Delimitador());
        validaRetornoInutilizacao(resposta);
    } catch (const data::Abort&) {
        // An Abort passes through untouched instead of being handled as a failed voiding; its
        // handler has to stand before the general one.
        throw;
    } catch (const std::exception& e) {
        FalhaInutilizacao(e);
    }
}

// Splits the answer, insists on a protocol, passes protocol and message on to TF_Inutilizacao_eDoc
// and only then inserts the record, so the table gets a row after the server has accepted the
// range.
void TF_Inutilizacao_CTe::validaRetornoInutilizacao(const QString& retorno)
{
    const TRetornoInutilizacao r = lerRetornoInutilizacao(retorno, IdHTTP1.Delimitador());
    const QString& protocolo = r.protocolo;
    // An answer without a reason text still gives the user something to read, namely its code.
    const QString mensagem = r.motivo.isEmpty() ? r.codigo : r.motivo;
    ExigeProtocoloInutilizacao(protocolo);
    TF_Inutilizacao_eDoc::setarProtocolo(protocolo);
    TF_Inutilizacao_eDoc::setarRetorno(mensagem);
    data::Query ins(QStringLiteral("Data_Base"));
    ins.SQL.Add("INSERT INTO NORVA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO,");
    ins.SQL.Add("       DATA_CRIACAO, USUARIO_CRIACAO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT)");
    ins.SQL.Add("VALUES (:ID, :SERIE, :INICIAL, :FINAL, :MOTIVO, SYSDATE, USER, :EMPRESA, :PROTOCOLO, :EMITENTE)");
    // The id novaLinha reserved for this entry; it must not be renewed before the insert.
    ins.ParamByName(QStringLiteral("ID")).SetAsFloat(id_);
    // Series, range and reason are read from the edits again, not from the values that were sent,
    // so the edits must stay unchanged until the insert is done.
    ins.ParamByName(QStringLiteral("SERIE")).SetAsString(edtSerie->Text().trimmed());
    ins.ParamByName(QStringLiteral("INICIAL")).SetAsFloat(edtFaixaInicial->Text().trimmed().toDouble());
    ins.ParamByName(QStringLiteral("FINAL")).SetAsFloat(edtFaixaFinal->Text().trimmed().toDouble());
    ins.ParamByName(QStringLiteral("MOTIVO")).SetAsString(edtMotivo->Text());
    // A company without a carrier of its own stores its voidings without the company.
    data::Param& e = ins.ParamByName(QStringLiteral("EMPRESA"));
    // Clear binds a null, which keeps such a record apart from one stored under a real company
    // code.
    if (transportadoraPropria_ == 0) e.Clear();
    else e.SetAsFloat(empresa());
    ins.ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
    ins.ParamByName(QStringLiteral("EMITENTE")).SetAsFloat(idEntidadeEmit_);
    ins.ExecSQL();
    ui::MessageDlg(mensagem, ui::MsgDlgType::Information, ui::mbOK);
    // The new entry keeps the emitter the edit shows.
    novaLinha();
    // Reads the list again with the same emitter; as it is sorted by creation date, newest first,
    // the new range appears at the top.
    atualizaGrid();
}

}  // namespace edoc_control
