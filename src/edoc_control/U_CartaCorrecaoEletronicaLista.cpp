/*
 * Lists the correction letters of one fiscal note, sends new ones, and stores, mails, previews and
 * prints them. gerenciarCCE is the entry: it loads the note, refuses one that is not authorised,
 * shows the form and counts the letters afterwards. A send starts in the detail dialog, which
 * calls enviarCCE back; that method checks the text, queries the note, transmits, stores and
 * mails, in that order. Derived lists supply the query, the transmission, the mail and the output.
 * The steps share idNota_, idEvento and the row on which MainTable stands, so the table has to be
 * on the right letter before mail or export.
 */
#include "edoc_control/U_CartaCorrecaoEletronicaLista.h"

#include "edoc_control/U_CartaCorrecaoEletronica.h"
#include "edoc_control/U_CartaCorrecaoEletronicaComponente.h"
#include "edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "edoc_control/U_Consultar_Eventos_NFe.h"

#include "edoc_control/CampoNota.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

#include <cmath>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

const char* const kErroTransmissao =
    "Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho no campo \"Progresso da "
    "Operação\" !";

bool simboloPermitido(QChar c)
{
    // Letters, digits and the space are accepted by the caller; this list adds the punctuation. A
    // character in neither group, such as a tab or an apostrophe, is dropped from the text.
    static const QString simbolos = QStringLiteral("<>!@#$%¨&*()_-+={}[]?;:,.|/\"~^´`");
    return simbolos.contains(c);
}

data::Database& banco() { return *data::Database::find(QStringLiteral("Data_Base")); }

}  // namespace

// Cleans the text for transmission. The cedilla is replaced first, because isLetterOrNumber would
// let it through; other accented letters stay. A CR becomes two spaces and an LF is dropped, so
// "Peça\r\nazul" becomes "Peca  azul".
QString removeCaracteresEnter(const QString& Texto)
{
    QString t = Texto;
    t.replace(QChar(0x00E7), QLatin1Char('c')).replace(QChar(0x00C7), QLatin1Char('C'));
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || simboloPermitido(c)) out += c;
        else if (c == QLatin1Char('\r')) out += QStringLiteral("  ");
    }
    return out;
}

// Lowest sequence still worth trying, by note id. The map is static, so it is shared by all lists
// of the process and outlives a form that is closed and opened again; it is lost when the program
// ends. A note without an entry counts as 1.
QMap<std::int32_t, int>& TF_CartaCorrecaoEletronicaLista::sequenciaMinima()
{
    static QMap<std::int32_t, int> m;
    return m;
}

TF_CartaCorrecaoEletronicaLista::TF_CartaCorrecaoEletronicaLista(QObject* owner, const QString& name)
    : TF_EntryGrid5(owner, name)
{
    SetCaption(QStringLiteral("Carta de Correção Eletrônica "));
    SetClientSize(960, 560);

    // State data comes from the recipient's state, or from the company's state when the outer join
    // finds none. XML_CCE is the XML of the letter with the highest sequence, as it was when the
    // query was opened; that is why B_NovoClick opens the note again after the dialog.
    Q_NFe.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 8994*/ N.ID_NOTA_FISCAL, N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO,
       N.CHAVE_ACESSO, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.ID_ENTIDADE_DEST CODIGO_ENTIDADE, N.CNPJ_CPF_DEST,
       N.NOME_DEST, N.VALOR_TOTAL, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, NVL(UF.UF, UE.UF) UF,
       NVL(UF.CODIGO_ORGAO_SEFAZ, UE.CODIGO_ORGAO_SEFAZ) CODIGO_ORGAO_SEFAZ,
       NVL(UF.FUSO_HORARIO, UE.FUSO_HORARIO) FUSO_HORARIO, N.SEQUENCIAL_TRANSPORTADORA, E.MAIL_FATURAMENTO_SAIDA, E.SMTP, E.SENHA_FATURAMENTO, E.PORTA,
       E.UTILIZA_AUTENTICACAO_SERVIDOR, E.POSSUI_CONEXAO_SEGURA_SSL, E.POSSUI_CONEXAO_SEGURA_TLS, E.RAZAO_SOCIAL,
       NORVA.SO_NUMERO(E.CGC) CNPJ_EMITENTE_NFE,
       (SELECT C.XML FROM NORVA_NFE.NOTA_FISCAL_CCE C
         WHERE C.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
           AND C.SEQUENCIAL_EVENTO = (SELECT MAX(C2.SEQUENCIAL_EVENTO) FROM NORVA_NFE.NOTA_FISCAL_CCE C2
                                       WHERE C2.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)) XML_CCE
  FROM NORVA_NFE.NOTA_FISCAL N, NORVA_MAT.ESTADO UF, NORVA_FIS.EMPRESA E, NORVA_MAT.ESTADO UE
 WHERE N.UF = UF.CODIGO_ORGAO_SEFAZ(+)
   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
   AND E.UF = UE.UF(+)
   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)"));
    formatosNota(Q_NFe, ",0.00", "CNPJ_CPF_DEST");

    // The outer join returns one row even for a note without letters, with every letter column
    // null. An empty table is therefore no test for "no letters"; the code tests
    // ID_NOTA_FISCAL_CCE for null instead.
    MainTable.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 8994*/ C.ID_NOTA_FISCAL_CCE, C.SEQUENCIAL_EVENTO, C.TEXTO_CORRECAO,
       C.DATA_REGISTRO_EVENTO, C.XML, C.NUMERO_PROTOCOLO, C.DATA_CRIACAO, C.USUARIO_CRIACAO, C.DATA_ULTIMO_EMAIL,
       C.USUARIO_ULTIMO_EMAIL, N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.CODIGO_EMPRESA,
       TO_CHAR(C.DATA_CRIACAO, 'dd/MM/yyyy') || '  ' || C.USUARIO_CRIACAO CRIACAO,
       TO_CHAR(C.DATA_ULTIMO_EMAIL, 'dd/MM/yyyy') || '  ' || C.USUARIO_ULTIMO_EMAIL EMAIL
  FROM NORVA_NFE.NOTA_FISCAL N, NORVA_NFE.NOTA_FISCAL_CCE C
 WHERE N.ID_NOTA_FISCAL = C.ID_NOTA_FISCAL(+)
   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY C.SEQUENCIAL_EVENTO)"));
    MainTable.CachedUpdates = true;
    MainTable.UpdateObject = &UPD_MainTable;
    // Only the two mail columns are written back; the rest of a stored letter is not changed
    // through the grid's table. The OLD_ parameter finds the row by the key it had when it was
    // read.
    UPD_MainTable.ModifySQL.SetText(QStringLiteral(
        "UPDATE NORVA_NFE.NOTA_FISCAL_CCE SET DATA_ULTIMO_EMAIL = :DATA_ULTIMO_EMAIL, "
        "USUARIO_ULTIMO_EMAIL = :USUARIO_ULTIMO_EMAIL WHERE ID_NOTA_FISCAL_CCE = :OLD_ID_NOTA_FISCAL_CCE"));
    // With cached updates a Post changes only the local copy. ApplyUpdates sends it to the
    // database at once, so the mail stamp is saved before reabrePosicionado closes the table and
    // reads it again.
    MainTable.AfterPost = [this](data::DataSet& d) {
        MainTableAfterPost(d);
        banco().ApplyUpdates({&MainTable});
    };
    // The buttons follow the current row, so they are set again at each move.
    MainTable.AfterScroll = [this](data::DataSet&) { Atualiza_Tela(); };

    // One above the highest stored sequence: 1 for a note without letters, 4 when 3 is the
    // highest.
    Q_buscaEvento.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 8994*/ nvl(max(sequencial_evento),0)+1 evento FROM norva_nfe.nota_fiscal_cce "
        "WHERE id_nota_fiscal = :id_nota_fiscal"));
    Q_Parametros.SQL.SetText(QStringLiteral("SELECT * FROM NORVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_UsuarioPreferencias.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 8994*/ U.ID_USUARIO_PREFERENCIAS,
       U.UTILIZA_IMPRESSAO_EDOC, U.IMPRESSORA, U.ID_ENTIDADE
  FROM NORVA.USUARIO_PREFERENCIAS U, NORVA_RH.FUNCIONARIO F
 WHERE F.ID_ENTIDADE = U.ID_ENTIDADE
   AND UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER)))"));
    // Gives one row for each 'FA' address of the recipient, in order of id, with the company's
    // mail server data repeated on each. The outer join keeps the addresses when the company has
    // no parameter row; the server columns are then null.
    Q_DadosEmail.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 8994*/ M.*, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,
       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL
  FROM NORVA_VEN.ENTIDADE_EMAIL M, NORVA_NFE.PARAMETROS P
 WHERE M.ID_ENTIDADE = :ID_ENTIDADE
   AND M.TIPO_MAIL = 'FA'
   AND P.CODIGO_EMPRESA(+) = :CODIGO_EMPRESA
 ORDER BY M.ID_ENTIDADE_EMAIL)"));

    // Header of the note.
    auto* cabecalho = new ui::Panel(this, QStringLiteral("Panel_Nota"));
    ui::setAlign(cabecalho, ui::Align::Top, 104);
    auto campo = [&](const char* nome, const char* rotulo, const char* field, int l, int t, int w) {
        return campoNota(cabecalho, &DS_NFe, nome, rotulo, field, l, t, w);
    };
    campo("DBEditCodigo", "Código", "ID_NOTA_FISCAL", 8, 4, 80);
    campo("DBEditEspecie", "Espécie", "ESPECIE", 96, 4, 60);
    campo("DBEditSerie", "Série", "SERIE", 164, 4, 50);
    campo("DBEditNumero", "Número", "NUMERO_DOCUMENTO", 222, 4, 90);
    campo("DBEditChave", "Chave de Acesso", "CHAVE_ACESSO", 320, 4, 340);
    campo("DBEditEmissao", "Data Emissão", "DATA_EMISSAO", 668, 4, 134);
    // This label and the next are kept because gerenciarCCE changes their captions to suit an
    // outgoing or incoming note.
    LabelDataSaida = campo("DBEditSaida", "Data Saída/Entrada", "DATA_SAIDA_ENTRADA", 810, 4, 142);
    LabelCodigoEntidade = campo("DBEditEntidade", "Código Entidade", "CODIGO_ENTIDADE", 8, 52, 124);
    campo("DBEditCnpj", "CNPJ/CPF", "CNPJ_CPF_DEST", 140, 52, 140);
    campo("DBEditRazao", "Razão Social", "NOME_DEST", 288, 52, 426);
    campo("DBEditValor", "Valor Total", "VALOR_TOTAL", 722, 52, 120);

    auto* grid = new ui::DBGrid(this, QStringLiteral("cxGrid1"));
    Grid = grid;
    ui::setAlign(grid, ui::Align::Client);
    grid->SetDataSource(&DS_MainTable);
    grid->SetReadOnly(true);
    grid->AddColumn(QStringLiteral("SEQUENCIAL_EVENTO"), QStringLiteral("Id Evento"), 70);
    grid->AddColumn(QStringLiteral("NUMERO_PROTOCOLO"), QStringLiteral("Protocolo"), 130);
    grid->AddColumn(QStringLiteral("DATA_REGISTRO_EVENTO"), QStringLiteral("Registrado em"), 130);
    grid->AddColumn(QStringLiteral("CRIACAO"), QStringLiteral("Criado em"), 150);
    grid->AddColumn(QStringLiteral("TEXTO_CORRECAO"), QStringLiteral("Texto Correção"), 300);
    grid->AddColumn(QStringLiteral("EMAIL"), QStringLiteral("Último Email"), 150);
    // A letter never e-mailed stands out in red.
    grid->OnDrawColumnCell = [](ui::CellPaint& p) {
        if (p.Selected) return;
        // The query always puts two spaces between date and user, so a letter without mail shows "
        // " and not an empty text; hence the trim.
        p.FontColor = p.DisplayText(QStringLiteral("EMAIL")).trimmed().isEmpty() ? ui::clRed : ui::clBlack;
    };

    B_Altera->setVisible(false);
    B_Exclui->setVisible(false);
    B_Localiza->setVisible(false);
    Altera1->SetVisible(false);
    Exclui1->SetVisible(false);
    B_Novo->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaLista::B_NovoClick);
    Novo1->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaLista::B_NovoClick);
    B_Pesquisa_Principal->setText(QStringLiteral("&Reenviar Email"));
    B_Pesquisa_Principal->setVisible(true);
    B_Pesquisa_Principal->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaLista::ReenviarClick);
    B_Filtro->setText(QStringLiteral("Pre&view"));
    B_Filtro->OnClick = [this](QObject*) { visualizar(); };
    Filtro1->SetVisible(false);
    B_Print->setText(QStringLiteral("Im&prime"));
    B_Print->OnClick = [this](QObject*) { imprimir(); };
    Imprime1->OnClick = [this](QObject*) { imprimir(); };
    ReenviarEmail1 = PopupMenu1->Add(QStringLiteral("ReenviarEmail1"), QStringLiteral("Reenviar Email"), QStringLiteral("Ctrl+R"),
                                     ui::method(this, &TF_CartaCorrecaoEletronicaLista::ReenviarClick));
    Preview1 = PopupMenu1->Add(QStringLiteral("Preview1"), QStringLiteral("Pre&view"), QStringLiteral("Ctrl+V"),
                               [this](QObject*) { visualizar(); });
    // The list's own captions, whatever the session's language.
    for (const auto& [componente, texto] : {std::pair{"B_Filtro", "Pre&view"}, std::pair{"B_Print", "Im&prime"},
                                            std::pair{"Imprime1", "Im&prime"}})
        siLang_F_EntryGrid5->Add(QString::fromLatin1(componente), QStringLiteral("Caption"), QString::fromLatin1(texto),
                                 QString::fromLatin1(texto), QString::fromLatin1(texto));
    OnShow = ui::method(this, &TF_CartaCorrecaoEletronicaLista::FormShow);

    // One dialog serves all sends of this list; B_NovoClick clears it before each use.
    F_Detalhe = new TF_CartaCorrecaoEletronicaDetalhe(this, *this);
}

TF_CartaCorrecaoEletronicaLista::~TF_CartaCorrecaoEletronicaLista() = default;

int TF_CartaCorrecaoEletronicaLista::empresaNota() const
{
    // Gives 0 when no note is loaded, so callers need no check of their own before reading the
    // company.
    return Q_NFe.Active() && !Q_NFe.IsEmpty() ? Q_NFe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger() : 0;
}

QString TF_CartaCorrecaoEletronicaLista::chaveNota() const
{
    return Q_NFe.Active() && !Q_NFe.IsEmpty() ? Q_NFe.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString() : QString();
}

// The memo's lines as the user typed them: each line ends in CR LF.
QString TF_CartaCorrecaoEletronicaLista::textoCorrecaoAtual() const
{
    // toPlainText separates lines with LF, so "a\nb" becomes "a\r\nb". gravaCarta stores this
    // form, while the text sent goes through removeCaracteresEnter, which needs the CR to leave a
    // gap between the lines.
    return F_Detalhe->cxMemoTextoCorrecao->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

void TF_CartaCorrecaoEletronicaLista::abreNota()
{
    Q_NFe.Close();
    Q_NFe.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(idNota_);
    Q_NFe.Open();
}

// Runs the whole visit to one note and returns only when the form has been closed. qtdeCCe
// receives the number of stored letters at that moment; if the note is refused, Abort leaves the
// method and qtdeCCe keeps the caller's value.
void TF_CartaCorrecaoEletronicaLista::gerenciarCCE(std::int32_t id_nota_fiscal, std::int16_t& qtdeCCe)
{
    idNota_ = id_nota_fiscal;
    abreNota();
    // The empty test comes first, so the situation is not read from a note that was not found;
    // both cases get the same message.
    if (Q_NFe.IsEmpty() || Q_NFe.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A")) {
        ui::application().MessageBox(QStringLiteral("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"),
                                     QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
        throw data::Abort();
    }
    const bool saida = Q_NFe.FieldByName(QStringLiteral("TIPO_DOCUMENTO")).AsInteger() == 1;
    LabelCodigoEntidade->SetCaption(saida ? QStringLiteral("Código Cliente") : QStringLiteral("Código Fornecedor"));
    LabelDataSaida->SetCaption(saida ? QStringLiteral("Data Saída") : QStringLiteral("Data Entrada"));
    // The parameter belongs to the new note, so rows of an earlier one must be gone before the
    // form is shown.
    MainTable.Close();
    MainTable.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(idNota_);
    Q_buscaEvento.Close();
    Q_buscaEvento.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(idNota_);
    Q_buscaEvento.Open();
    // A first value only: enviarCCE works the sequence out again, since letters may have been
    // added by then.
    idEvento = std::int16_t(Q_buscaEvento.FieldByName(QStringLiteral("evento")).AsInteger());
    ShowModal();
    qtdeCCe = 0;
    if (!MainTable.Active()) MainTable.Open();
    MainTable.First();
    while (!MainTable.Eof()) {
        // Skips the single null row that the outer join gives for a note without letters, so such
        // a note counts 0 and not 1.
        if (!MainTable.FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE")).IsNull()) ++qtdeCCe;
        MainTable.Next();
    }
}

void TF_CartaCorrecaoEletronicaLista::FormShow(QObject* Sender)
{
    TF_EntryGrid5::FormShow(Sender);
    emailEnviado_ = false;
    Q_UsuarioPreferencias.Close();
    Q_UsuarioPreferencias.Open();
    Q_Parametros.Close();
    // Depends on the note being open: without one, empresaNota gives 0 and the parameters are
    // looked up for company 0.
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresaNota());
    Q_Parametros.Open();
    Atualiza_Tela();
}

void TF_CartaCorrecaoEletronicaLista::Atualiza_Tela()
{
    // True only on a row that holds a real letter. The null row of a note without letters leaves
    // preview, print and resend disabled.
    const bool carta = MainTable.Active() && !MainTable.IsEmpty()
                       && !MainTable.FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE")).IsNull();
    for (ui::SpeedButton* b : {B_Print, B_Pesquisa_Principal, B_Filtro}) b->setEnabled(carta);
    for (ui::MenuItem* m : {ReenviarEmail1, Preview1, Imprime1}) m->SetEnabled(carta);
}

void TF_CartaCorrecaoEletronicaLista::exibirLog(const QString& texto, ui::Color cor) { F_Detalhe->exibirLog(texto, cor); }

void TF_CartaCorrecaoEletronicaLista::B_NovoClick(QObject*)
{
    F_Detalhe->limparFormulario();
    F_Detalhe->vEmpresa = empresaNota();
    F_Detalhe->habilitarControles(true);
    F_Detalhe->ShowModal();
    Atualiza_Tela();
    // The note's newest letter (XML_CCE) as it now stands.
    abreNota();
}

// This overload does nothing and leaves both references as they are; sending goes through the one
// that takes a QObject.
void TF_CartaCorrecaoEletronicaLista::enviarCCE(double, QString&, bool&) {}

// Carries out one send from the dialog. Each failed check throws, and the handlers at the end
// enable the dialog again, write the reason in red and show a general message. The method
// therefore returns normally after most failures, and the caller has to look at the status: empty
// or the authority's code for a failure, "135" once the letter is stored.
void TF_CartaCorrecaoEletronicaLista::enviarCCE(QObject*)
{
    TF_CartaCorrecaoEletronicaDetalhe& d = *F_Detalhe;
    // Cleared first, so that a failure before transmission does not leave the "135" of an earlier
    // letter for the dialog to read.
    cStatEnvio_.clear();
    try {
        // 1. The next sequence: one above the stored letters, and never one the authority
        // already refused as a duplicate.
        Q_buscaEvento.Close();
        Q_buscaEvento.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(idNota_);
        Q_buscaEvento.Open();
        // Takes the larger of the database's next number and the remembered minimum. With letters
        // 1 and 2 stored the query gives 3; if 3 was refused as a duplicate the minimum is 4, and
        // 4 is used.
        idEvento = std::int16_t(std::max(Q_buscaEvento.FieldByName(QStringLiteral("evento")).AsInteger(),
                                         sequenciaMinima().value(idNota_, 1)));
        // 2.
        d.habilitarControles(false);
        d.logProgresso->Clear();
        exibirLog(QStringLiteral("Configurando transmissão"));
        const QString digitado = textoCorrecaoAtual();
        const QString correcao = removeCaracteresEnter(digitado).trimmed();
        // The limits apply to the cleaned and trimmed text, the one that is transmitted. Its
        // length can differ from the typed one, as each CR LF turns into two spaces and dropped
        // characters do not count.
        if (correcao.size() < TamanhoMinimoCorrecao || correcao.size() > TamanhoMaximoCorrecao)
            throw data::DataError(QStringLiteral("Atenção! O texto da correção deve ter de %1 a %2 caracteres (informados: %3).")
                                      .arg(TamanhoMinimoCorrecao)
                                      .arg(TamanhoMaximoCorrecao)
                                      .arg(correcao.size()));
        if (idEvento > MaximoCartasPorNota)
            throw data::DataError(QStringLiteral("Atenção! A NF-e já atingiu o limite de %1 cartas de correção.")
                                      .arg(MaximoCartasPorNota));
        // 3-4.
        exibirLog(QStringLiteral("Consultando situação da NFe..."));
        QString mensagem;
        // The note is queried before each letter, because the situation in the local table may be
        // out of date. mensagem carries the reason for the refusal.
        if (!consultarSituacao(chaveNota(), mensagem)) throw data::DataError(mensagem);
        // 5.
        TEvento e;
        e.chave = chaveNota();
        e.correcao = correcao;
        // Server time is read once and used both in the event and in the stored row, so the two
        // agree and the workstation's clock plays no part.
        const QDateTime registro = U_NORVA::RetornaDataServidor();
        e.dataEvento = registro.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        e.sequencia = idEvento;
        e.orgao = Q_NFe.FieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ")).AsString();
        e.fuso = fusoHorario(Q_NFe.FieldByName(QStringLiteral("FUSO_HORARIO")).AsString());
        // 6.
        TRetornoCCe r;
        try {
            r = transmitirEvento(e);
        } catch (const data::Abort&) {
            // Abort is caught ahead of std::exception so that it passes on without an error box.
            throw;
        } catch (const std::exception& x) {
            ui::application().MessageBox(QStringLiteral("Problemas ao enviar CCe!\r") + QString::fromUtf8(x.what()),
                                         QStringLiteral("Erro"), ui::MB_OK | ui::MB_ICONERROR);
            // A failed call becomes a refusal with an empty status. It then takes the same path as
            // a refusal by the authority: nothing is stored, and the minimum sequence stays as it
            // is.
            r = TRetornoCCe{};
            r.motivo = QString::fromUtf8(x.what());
        }
        // 8-9. A refused letter is not stored; after a duplicate the next try moves on.
        if (!r.autorizada) {
            cStatEnvio_ = r.status;
            // Only a duplicate raises the minimum. The stored letters do not include the refused
            // number, so without this the query would offer the same number on every new try. If 3
            // was refused, the next try uses at least 4; max keeps a higher value already noted.
            if (r.status == QLatin1String("573"))
                sequenciaMinima()[idNota_] = std::max(sequenciaMinima().value(idNota_, 1), e.sequencia + 1);
            throw data::DataError(QStringLiteral("    > ") + r.status + QStringLiteral("\r\n    > ") + r.motivo
                                  + QStringLiteral("\r\rFalha no envio, CCe não registrada."));
        }
        // 7, 10.
        gravaCarta(r, digitado, registro);
        // Set after the letter is stored and before the mail goes out. If the mail fails, the
        // status still tells the dialog that the letter itself was sent.
        cStatEnvio_ = QStringLiteral("135");
        // No longer needed: the stored sequence now makes the query return a higher number.
        sequenciaMinima().remove(idNota_);
        exibirLog(QStringLiteral("CCe enviada com sucesso!"));
        EnviarXMLCCeDestinatario(false);
        d.habilitarControles(true);
    } catch (const data::Abort&) {
        d.habilitarControles(true);
        throw;
    } catch (const std::exception& x) {
        // The dialog is enabled before the message appears, so the user can correct the text and
        // try again.
        d.habilitarControles(true);
        exibirLog(QString::fromUtf8(x.what()), ui::clRed);
        ui::application().MessageBox(QString::fromUtf8(kErroTransmissao), QStringLiteral("Erro"), ui::MB_OK | ui::MB_ICONERROR);
    }
}

// Stores an authorised letter in one transaction and leaves the grid on it. It keeps the text as
// typed, not the cleaned text that was transmitted, together with the sequence held in idEvento.
void TF_CartaCorrecaoEletronicaLista::gravaCarta(const TRetornoCCe& r, const QString& textoDigitado, const QDateTime& registro)
{
    data::Database& db = banco();
    db.StartTransaction();
    double id = 0;
    try {
        id = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_nfe.sq_nota_fiscal_cce"));
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("begin /*PRG# 8994*/ ");
        q.SQL.Add("  INSERT INTO norva_nfe.nota_fiscal_cce  ");
        q.SQL.Add("    (id_nota_fiscal_cce, id_nota_fiscal, texto_correcao, sequencial_evento, data_registro_evento, xml,");
        q.SQL.Add("     data_criacao, usuario_criacao)");
        q.SQL.Add("  VALUES (:id_nota_fiscal_cce, :id_nota_fiscal, :texto_correcao, :sequencial_evento,");
        q.SQL.Add("          :data_registro_evento, :xml, SYSDATE, USER);");
        q.SQL.Add("end;");
        q.ParamByName(QStringLiteral("id_nota_fiscal_cce")).SetAsFloat(id);
        q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(idNota_);
        q.ParamByName(QStringLiteral("texto_correcao")).SetAsString(textoDigitado);
        q.ParamByName(QStringLiteral("sequencial_evento")).SetAsInteger(idEvento);
        q.ParamByName(QStringLiteral("data_registro_evento")).SetAsDateTime(registro);
        // A missing XML is stored as null instead of an empty text, so the letter is registered
        // even when its file could not be read.
        if (r.xml.isEmpty()) q.ParamByName(QStringLiteral("xml")).Clear();
        else q.ParamByName(QStringLiteral("xml")).SetAsString(r.xml);
        q.ExecSQL();
        // The protocol is written by a separate statement with its own handler. If it fails, the
        // error is only logged and the commit still follows, because the authority has already
        // accepted the letter and its row must not be lost.
        try {
            data::Query u(QStringLiteral("Data_Base"));
            u.SQL.Add(" Update norva_nfe.nota_fiscal_cce /*PRG# 8994*/ ");
            u.SQL.Add("    set numero_protocolo = :numero_protocolo ");
            u.SQL.Add("  where id_nota_fiscal_cce = :id_nota_fiscal_cce");
            u.ParamByName(QStringLiteral("numero_protocolo")).SetAsString(r.protocolo);
            u.ParamByName(QStringLiteral("id_nota_fiscal_cce")).SetAsFloat(id);
            u.ExecSQL();
        } catch (const std::exception& x) {
            exibirLog(QStringLiteral("Evento registrado porém houve erro ao recuperar número do protocolo! Erro ")
                          + QString::fromUtf8(x.what()),
                      ui::clRed);
        }
        db.Commit();
    } catch (...) {
        // Undoes the insert and passes the error on to enviarCCE, which reports it.
        db.Rollback();
        throw;
    }
    // Stands after the commit and outside the handler, so an error while reopening does not cause
    // a rollback. The mail step depends on it, as it takes the letter from MainTable's current
    // row.
    reabrePosicionado(id);
}

void TF_CartaCorrecaoEletronicaLista::reabrePosicionado(double idCarta)
{
    MainTable.Close();
    MainTable.Open();
    // Reopening puts the cursor on the first letter, so the wanted one is found again by its id;
    // the buttons are then set for it.
    MainTable.Locate(QStringLiteral("ID_NOTA_FISCAL_CCE"), {data::Value(idCarta)});
    Atualiza_Tela();
}

// Mails the current letter to each address of the recipient and stamps it with date and user. The
// flag separates a resend asked for by the user from the mail that follows a send: a resend
// reports by message box and treats missing addresses as an error, while the other writes to the
// progress log.
void TF_CartaCorrecaoEletronicaLista::EnviarXMLCCeDestinatario(bool reenviandoEmail)
{
    try {
        // Runs once, before the loop: the files are the same for all addresses.
        prepararEmail();
        // The id is noted now, so that the stamp goes to this letter even if the table's cursor
        // moves during the sending.
        const double idCarta = MainTable.FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE")).AsFloat();
        emailEnviado_ = false;
        exibirLog(QStringLiteral("Carregando dados de email do Destinatário..."));
        Q_DadosEmail.Close();
        Q_DadosEmail.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(Q_NFe.FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsFloat());
        Q_DadosEmail.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresaNota());
        Q_DadosEmail.Open();
        if (Q_DadosEmail.IsEmpty()) {
            const QString t = QStringLiteral("Não Existe Emails Cadastrados para o Destinatário.");
            // After a send, a recipient without addresses is no error: the line is logged and the
            // letter stays stored, without a mail stamp.
            if (reenviandoEmail) throw data::DataError(t);
            exibirLog(t, ui::clRed);
            return;
        }
        exibirLog(QStringLiteral("Enviando XML para destinatarios..."));
        QString ultimo;
        for (Q_DadosEmail.First(); !Q_DadosEmail.Eof(); Q_DadosEmail.Next()) {
            ultimo = Q_DadosEmail.FieldByName(QStringLiteral("EMAIL")).AsString();
            exibirLog(QStringLiteral("Configurando envio de email..."));
            exibirLog(QStringLiteral("Carregando parâmetros..."));
            // An exception here ends the loop: later addresses get no mail, emailEnviado_ stays
            // false and the letter is not stamped, even if earlier addresses were served.
            enviarEmailPara(ultimo);
            exibirLog(QStringLiteral("Enviando email..."));
        }
        if (reenviandoEmail)
            ui::application().MessageBox(QStringLiteral("XML da Carta de Correção Eletrônica enviado com sucesso para o "
                                                        "Destinatário da NFe!\rEnviada para: ")
                                             + ultimo,
                                         QStringLiteral("Informação"), ui::MB_OK | ui::MB_ICONINFORMATION);
        else
            exibirLog(QStringLiteral("    > XML enviado para ") + ultimo);
        // Set once all addresses have been served and before the stamp is written, so it speaks of
        // the mail alone.
        emailEnviado_ = true;
        // Order matters: position on the letter, edit, then Post, whose AfterPost handler writes
        // to the database. The reopening that follows shows the new date in the grid.
        MainTable.Locate(QStringLiteral("ID_NOTA_FISCAL_CCE"), {data::Value(idCarta)});
        MainTable.Edit();
        MainTable.FieldByName(QStringLiteral("DATA_ULTIMO_EMAIL")).SetAsDateTime(U_NORVA::RetornaDataServidor());
        MainTable.FieldByName(QStringLiteral("USUARIO_ULTIMO_EMAIL")).SetAsString(U_NORVA::RetornaUsuario());
        MainTable.Post();
        reabrePosicionado(idCarta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& x) {
        throw data::DataError(QString::fromUtf8(x.what()));
    }
}

void TF_CartaCorrecaoEletronicaLista::ReenviarClick(QObject*)
{
    if (ui::application().MessageBox(QStringLiteral("Deseja reenviar XML da Carta de Correção Eletrônica ?"),
                                     QStringLiteral("Atenção"), ui::MB_YESNO | ui::MB_ICONQUESTION)
        != ui::IDYES)
        return;
    try {
        EnviarXMLCCeDestinatario(true);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& x) {
        // Reports the failure here, so it does not leave the click handler; Abort passes through
        // without a message.
        ui::application().MessageBox(QStringLiteral("Problemas ao reenviar e-mail!\r") + QString::fromUtf8(x.what()),
                                     QStringLiteral("Erro"), ui::MB_OK | ui::MB_ICONERROR);
    }
}

// Registers the correction-letter list and the event query with the document factories. It has to
// run before either form is requested through them.
void InstalaCartasCorrecao()
{
    // Works on the set that this call hands back: two factories are filled in and the whole set is
    // installed again below, so its other members remain as they came.
    TFabricasEdoc f = InstalaFabricasEdoc({});
    f.CartaCorrecao = [](const QString& mensageiro) -> std::unique_ptr<IImplementsCCe> {
        // Exactly "M": the document server; anything else the components.
        if (mensageiro == QLatin1String("M"))
            return std::unique_ptr<IImplementsCCe>(ui::CreateForm<TF_CartaCorrecaoEletronica>(&ui::application()));
        return std::unique_ptr<IImplementsCCe>(ui::CreateForm<TF_CartaCorrecaoEletronicaComponente>(&ui::application()));
    };
    // As with the letters, the caller receives the form in a unique_ptr and so decides when it is
    // destroyed.
    f.EventosNFe = []() -> std::unique_ptr<IConsultaEventosNFe> {
        return std::unique_ptr<IConsultaEventosNFe>(ui::CreateForm<TF_Consultar_Eventos_NFe>(&ui::application()));
    };
    InstalaFabricasEdoc(std::move(f));
}

}  // namespace edoc_control
