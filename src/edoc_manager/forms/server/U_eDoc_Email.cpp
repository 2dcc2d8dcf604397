// "Reenvia Email" of the document-server manager: the server sends the e-mail of an
// authorised or cancelled NF-e, CT-e or MD-Fe with its XML and PDF, one request per billing
// address of the recipient; the form builds no message of its own. The carriers of the
// romaneios then get their notifications (queued without attachments).

#include "U_eDoc.h"

#include "framework/U_NORVA.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Trimmed text of a column, so that padding from the database cannot defeat the one-letter
// comparisons or the tests for an empty value made on the result.
QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); }

// Only an explicit Yes gives true; any other way of leaving the dialog counts as a no.
bool pergunta(const QString& texto)
{
    return ui::MessageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) == ui::mrYes;
}

// Shows the warning first and then raises Abort. The catch blocks of this form rethrow Abort
// without logging it, so the user reads the reason once. It never returns, so the checks need no
// return after it.
[[noreturn]] void recusa(const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
    throw data::Abort();
}

// The numbers of the rows neither authorised nor cancelled (an empty situation is neither).
QStringList naoEnviaveis(data::DataSet& q, const char* situacao, const char* numero, int& linhas)
{
    // Counted apart from the list because an empty list has two readings: every row may be sent,
    // or there was no row at all. The callers tell them apart by this number.
    linhas = 0;
    QStringList lista;
    for (q.First(); !q.Eof(); q.Next()) {
        ++linhas;
        // Only the first letter decides, so a one-letter code and a whole word starting with it
        // are treated alike. A row with 'P' puts its number on the list; 'A' and 'C' leave no
        // trace but the count.
        const QString s = campo(q, situacao).left(1);
        if (s != QLatin1String("A") && s != QLatin1String("C")) lista << campo(q, numero);
    }
    return lista;
}

}  // namespace

// A selection refused by the checks raises Abort out of the facade, so the steps for the carriers
// below it are not reached. They also depend on the romaneio tab being visible.
void TF_eDoc::btnReenviaClick(QObject*)
{
    reenviarEmailFacade();
    if (TabSheetRomaneio->TabVisible()) {
        data::Query& notas = *selecionarNFe();
        EnviarEmailTransportadora(notas);
        enviarArquivosExpedicao(*selecionarNFe());
    }
}

void TF_eDoc::reenviarEmailFacade()
{
    // Turns the buttons on again on every way out of the method: the early return after a "no", an
    // Abort from the checks, or an error while sending. Being a destructor, it also covers
    // branches added later.
    struct Religa {
        TF_eDoc& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    // Called only after the user has said yes, so a "no" leaves the previous progress text on the
    // screen and the buttons untouched.
    const auto prepara = [this] {
        RichProgresso->Clear();
        habilitarBotoes(false, false);
        RichProgresso->Clear();
    };
    const TipoAba tipo = tipoAba();
    if (tipo == TipoAba::MDFe) {
        data::Query& q = *selecionarMDFe();
        verificaSelecaoReenviarEmailMDFe(q);
        if (!pergunta(QStringLiteral("Deseja reenviar o email da MDFe?"))) return;
        prepara();
        gerenciaReenvioEmailsMDFe(q);
    } else if (tipo == TipoAba::CTe) {
        data::Query& q = *selecionarCTe();
        verificaSelecaoReenviarEmailCTe(q);
        if (!pergunta(QStringLiteral("Deseja reenviar o email da CTe?"))) return;
        prepara();
        gerenciaReenvioEmailsCte(q);
    } else if (tipo == TipoAba::NFSe) {
        // NFS-e gets no check, question or clearing of the log here; gerenciaReenvioemailsNFSe
        // receives the selection as it is.
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
    } else {
        data::Query& q = *selecionarNFe();
        // The CT-e and MDF-e checks rewind the query themselves through naoEnviaveis; on this
        // branch the caller does it.
        q.First();
        verificaSelecaoReenviarEmail(q, false);
        if (!pergunta(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) return;
        prepara();
        gerenciaReenvioemails(q);
        // The parameter is tested first, so the second question appears only where sending boletos
        // is switched on. It comes after the notes have gone out, and a "no" here does not undo
        // them.
        if (campo(Q_Parametros, "ENVIAR_EMAIL_BOLETO") == QLatin1String("1") &&
            pergunta(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"))) {
            prepara();
            enviarBoletos(*selecionarNFe(), printing::TOperacaoBoleto::opReenviar);
        }
    }
}

// One unsuitable row stops the whole selection before anything is sent. With CT-es 10 'A', 11 'P'
// and 12 'C' the warning names 11, and neither 10 nor 12 goes out. The two refusals cannot both
// apply, since a number on the list means that at least one row was counted.
void TF_eDoc::verificaSelecaoReenviarEmailCTe(data::DataSet& query)
{
    int linhas = 0;
    const QStringList lista = naoEnviaveis(query, "SITUACAO", "NUMERO_DOCUMENTO", linhas);
    if (!lista.isEmpty())
        recusa(QStringLiteral("Para a(s) cte(s) ") + lista.join(QLatin1Char(',')) +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                              "Autorizadas ou Canceladas! "));
    if (linhas == 0) recusa(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
}

// Same rule as for the CT-e, read from the MDF-e's own columns. A situation of 'E' is refused
// here, although the XML export accepts it for an MDF-e.
void TF_eDoc::verificaSelecaoReenviarEmailMDFe(data::DataSet& query)
{
    int linhas = 0;
    const QStringList lista = naoEnviaveis(query, "SITUACAO_MDFE", "NUMERO_MDFE", linhas);
    if (!lista.isEmpty())
        recusa(QStringLiteral("Para a(s) mdfe(s) ") + lista.join(QLatin1Char(',')) +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                              "Autorizadas ou Canceladas! "));
    if (linhas == 0) recusa(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
}

// A failure with one note is logged inside enviarEmailDocumento and not raised, so the loop goes
// on to the next note. Only an Abort ends the run early.
void TF_eDoc::gerenciaReenvioemails(data::Query& query)
{
    for (query.First(); !query.Eof(); query.Next())
        enviarEmailNFe(campo(query, "CHAVE_ACESSO"), query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(),
                       query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsFloat(), campo(query, "NUMERO_DOCUMENTO"),
                       campo(query, "NOME_DEST"));
}

void TF_eDoc::gerenciaReenvioEmailsCte(data::Query& query)
{
    for (query.First(); !query.Eof(); query.Next()) {
        // The party that pays the freight gets it.
        const char* papel = nullptr;
        // The code picks a column prefix, from which both the id and the name are read: 3 gives
        // DESTINATARIO_ID_ENTIDADE and DESTINATARIO_RAZAO_SOCIAL. A code outside 0 to 4 leaves the
        // prefix null, and the call then goes out with entity 0 and an empty name.
        switch (query.FieldByName(QStringLiteral("TOMADOR_PAPEL")).AsInteger()) {
        case 0: papel = "REMETENTE_"; break;
        case 1: papel = "EXPEDIDOR_"; break;
        case 2: papel = "RECEBEDOR_"; break;
        case 3: papel = "DESTINATARIO_"; break;
        case 4: papel = "TOMADOR_"; break;
        default: break;
        }
        const double entidade =
            papel ? query.FieldByName(QString::fromLatin1(papel) + QStringLiteral("ID_ENTIDADE")).AsFloat() : 0.0;
        // The joined column name is a temporary, but it lives until the end of this full
        // expression, so the pointer stays valid for the whole call to campo.
        const QString nome = papel ? campo(query, (QByteArray(papel) + "RAZAO_SOCIAL").constData()) : QString();
        enviarEmailCTe(campo(query, "CHAVE_ACESSO"), query.FieldByName(QStringLiteral("ID_CTE")).AsFloat(), entidade,
                       campo(query, "NUMERO_DOCUMENTO"), nome);
    }
}

void TF_eDoc::gerenciaReenvioEmailsMDFe(data::Query& query)
{
    // The addresses of an MDF-e are looked up by its own id and not by an entity, so there is no
    // recipient name to pass.
    for (query.First(); !query.Eof(); query.Next())
        enviarEmailMDFe(campo(query, "CHAVE_ACESSO"), query.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(),
                        campo(query, "NUMERO_MDFE"), QString());
}

// Builds five Name=value lines and encodes them as one piece: "=" becomes %3D and each line end
// %0D%0A. The values are inserted as they are, so each must be a single line, or its rest would be
// taken as a further entry.
QByteArray TF_eDoc::corpoEmail(const QString& endereco, const QString& chave, const QString& assunto, const QString& texto)
{
    const QString linhas = QStringLiteral("EmailDestinatario=") + endereco + QStringLiteral("\r\nChaveNota=") + chave +
                           QStringLiteral("\r\nAssunto=") + assunto + QStringLiteral("\r\nTexto=") + texto +
                           QStringLiteral("\r\nAnexaPDF=1\r\n");
    // The whole text, its equals signs and line ends too, as one encoded line.
    return platform::net::percentEncode(linhas);
}

// The common sender behind the three wrappers below. An MDF-e uses id_mdfe and ignores entidade
// and nome; the others do the reverse. The try block encloses the address loop, so an error at the
// second of three addresses skips the third, is logged in red, and lets the caller go on with the
// next document.
void TF_eDoc::enviarEmailDocumento(TipoAba tipo, const QString& chave, double entidade, const QString& numero,
                                   const QString& nome, int id_mdfe)
{
    const bool mdfe = tipo == TipoAba::MDFe, cte = tipo == TipoAba::CTe;
    try {
        exibirLog(QStringLiteral("Configurando envio de email..."), ui::clBlack);
        exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
        data::Query& emails = mdfe ? Q_MDFeEmail : Q_email;
        // The query is a member of the form used again for every document. It is closed before its
        // parameters change so that Open fetches the addresses of this document and not those of
        // the last one.
        emails.Close();
        if (mdfe)
            emails.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id_mdfe);
        else
            emails.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(entidade);
        // Company 0 stands in when the parameters are closed or have no row, so the field is never
        // read without a record behind it.
        emails.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(Q_Parametros.Active() && !Q_Parametros.IsEmpty()
                                                                            ? Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()
                                                                            : 0.0);
        emails.Open();
        if (emails.IsEmpty() && !mdfe) {
            exibirLog(cte ? QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", cte :") + numero
                          : QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") +
                                numero,
                      ui::clRed);
            return;
        }
        const QString caminho = mdfe ? QStringLiteral("/ManagerAPIWeb/mdfe/email")
                                : cte ? QStringLiteral("/ManagerAPIWeb/cte/email")
                                      : QStringLiteral("/ManagerAPIWeb/nfe/email");
        const QString assunto = mdfe ? QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais")
                                : cte ? QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero
                                      : QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero;
        const QString texto =
            mdfe ? QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais")
            : cte ? QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico")
                  : QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        for (emails.First(); !emails.Eof(); emails.Next()) {
            const QString endereco = campo(emails, "EMAIL");
            exibirLog(QStringLiteral("Enviando email..."), ui::clBlack);
            const QString resposta = IdHTTP1.post(caminho, corpoEmail(endereco, chave, assunto, texto));
            exibirLog(QStringLiteral("Recuperando retorno..."), ui::clBlack);
            // Checked before the green line is composed, so an error reply ends in the catch block
            // and is not reported as sent.
            IdHTTP1.validaException(resposta);
            QString linha = resposta;
            // Strips the success marker so that only the server's words remain. "OK,Enviado" for
            // note 120 is logged as "Enviado! Nota: 120 ! Destinatário :" and the name.
            linha.remove(QStringLiteral("OK,"));
            linha = linha.trimmed();
            // An MDF-e has no recipient name, so its line shows the address. For the others two
            // addresses give two lines with the same name.
            if (mdfe)
                linha += QStringLiteral("! MDFe: ") + numero + QStringLiteral(" ! Destinatário :") + endereco;
            else
                linha += (cte ? QStringLiteral("! CTe: ") : QStringLiteral("! Nota: ")) + numero +
                         QStringLiteral(" ! Destinatário :") + nome;
            exibirLog(linha, ui::clGreen);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, !(mdfe || cte));
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc::enviarEmailNFe(const QString& chave, double, double id_entidade, const QString& numero, const QString& nome)
{
    enviarEmailDocumento(TipoAba::NFe, chave, id_entidade, numero, nome, 0);
}

// The 0 fills the MDF-e id, which enviarEmailDocumento reads only for TipoAba::MDFe.
void TF_eDoc::enviarEmailCTe(const QString& chave, double, double id_entidade, const QString& numero, const QString& nome)
{
    enviarEmailDocumento(TipoAba::CTe, chave, id_entidade, numero, nome, 0);
}

void TF_eDoc::enviarEmailMDFe(const QString& chave, int id_mdfe, const QString& numero, const QString&)
{
    enviarEmailDocumento(TipoAba::MDFe, chave, 0, numero, QString(), id_mdfe);
}

}  // namespace edoc_manager
