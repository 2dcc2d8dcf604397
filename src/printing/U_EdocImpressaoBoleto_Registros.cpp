// The stored boletos (a row with the PDF per generated boleto, the title's typed line),
// the merged printing of a run, and the payer's e-mail notification queued through the
// notification composer.

#include "printing/U_EdocImpressaoBoleto.h"

#include "framework/U_NORVA.h"
#include "framework/U_Notify.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;


// Stores the PDF in one of two places. With ID_SERASA_PEFIN_ITEM set, the existing item row is
// updated and nothing else is touched; with it at 0, a new TITULO_RECEBER_BOLETO row is inserted
// and the typed line is then written on the title by a second statement. The method opens no
// transaction itself, so a caller who needs both writes to stand or fall together has to provide
// one. Failures leave as exceptions: the only value returned is true.
bool TF_eDocImpressaoBoleto::GravaBoletoGerado(const QString& Arquivo, const QString& Origem, double SequencialTitulo,
                                               double ValorBoleto, const QString& Justificativa,
                                               const QString& LinhaDigitavel, const QStringList& Linhas,
                                               const QString& LocalPagamento, const QStringList& Mensagem)
{
    // The file is read whole before any SQL runs, so an unreadable PDF leaves the database
    // untouched.
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw data::DataError(QStringLiteral("Não foi possível ler o boleto ") + Arquivo);
    const QByteArray pdf = f.readAll();
    // Only the file's name goes to the row, never its folder: the content travels in the blob.
    const QString nome = QFileInfo(Arquivo).fileName();
    // Gives instruction line i cut to 70 characters, or an empty string past the end of the list.
    // With three lines, linha(0) to linha(2) return text and linha(3) to linha(7) return empty, so
    // the eight parameters below can be bound whatever the list's size.
    const auto linha = [&Linhas](int i) { return i < Linhas.size() ? Linhas.at(i).left(70) : QString(); };

    data::Query q;
    if (ID_SERASA_PEFIN_ITEM != 0) {
        q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :BOLETO_IMPRESSO, "
                                 "NOME_ARQUIVO = :NOME_ARQUIVO, LINHA_DIGITAVEL = :LINHA_DIGITAVEL,"));
        q.SQL.Add(QStringLiteral("  LINHA_INSTRUCAO_1 = :LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2 = :LINHA_INSTRUCAO_2, "
                                 "LINHA_INSTRUCAO_3 = :LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4 = :LINHA_INSTRUCAO_4,"));
        q.SQL.Add(QStringLiteral("  LINHA_INSTRUCAO_5 = :LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6 = :LINHA_INSTRUCAO_6, "
                                 "LINHA_INSTRUCAO_7 = :LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8 = :LINHA_INSTRUCAO_8,"));
        q.SQL.Add(QStringLiteral("  LOCAL_PAGAMENTO = :LOCAL_PAGAMENTO WHERE ID_SERASA_PEFIN_ITEM = :ID_SERASA_PEFIN_ITEM"));
        // The parameters bound inside each branch exist only in that branch's statement. Those
        // common to both are bound once after the if, so a column added to one statement alone
        // belongs in its branch.
        q.ParamByName(QStringLiteral("ID_SERASA_PEFIN_ITEM")).SetAsFloat(ID_SERASA_PEFIN_ITEM);
        q.ParamByName(QStringLiteral("LOCAL_PAGAMENTO")).SetAsString(LocalPagamento.left(70));
    } else {
        q.SQL.Add(QStringLiteral("INSERT INTO NORVA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
                                 "NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO,"));
        q.SQL.Add(QStringLiteral("  LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, LINHA_INSTRUCAO_5, "
                                 "LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA, JUSTIFICATIVA)"));
        // The key comes from the sequence, and the user and time from the database session, so
        // none of the three is a parameter here.
        q.SQL.Add(QStringLiteral("VALUES (NORVA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO, "
                                 ":BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO,"));
        q.SQL.Add(QStringLiteral("  :LINHA_INSTRUCAO_1, :LINHA_INSTRUCAO_2, :LINHA_INSTRUCAO_3, :LINHA_INSTRUCAO_4, "
                                 ":LINHA_INSTRUCAO_5, :LINHA_INSTRUCAO_6, :LINHA_INSTRUCAO_7, :LINHA_INSTRUCAO_8, "
                                 ":MENSAGEM_COMPLETA, :JUSTIFICATIVA)"));
        q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(SequencialTitulo);
        q.ParamByName(QStringLiteral("ORIGEM")).SetAsString(Origem);
        q.ParamByName(QStringLiteral("VALOR_BOLETO")).SetAsFloat(ValorBoleto);
        QString mensagem;
        // Keeps the message complete, beside the instruction lines that are cut at 70. Each line
        // gets its own CR LF, the last one too: "A" and "B" become "A\r\nB\r\n".
        for (const QString& l : Mensagem) mensagem += l + QStringLiteral("\r\n");
        q.ParamByName(QStringLiteral("MENSAGEM_COMPLETA")).SetAsString(mensagem);
        q.ParamByName(QStringLiteral("JUSTIFICATIVA")).SetAsString(Justificativa);
    }
    q.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(nome);
    q.ParamByName(QStringLiteral("BOLETO_IMPRESSO")).SetAsBlob(pdf);
    // The column names count from 1 and the list from 0: i = 0 fills LINHA_INSTRUCAO_1 and i = 7
    // fills LINHA_INSTRUCAO_8.
    for (int i = 0; i < 8; ++i) q.ParamByName(QStringLiteral("LINHA_INSTRUCAO_%1").arg(i + 1)).SetAsString(linha(i));
    // The insert has no such parameter, so binding it without this test would name one that the
    // statement does not contain.
    if (ID_SERASA_PEFIN_ITEM != 0) q.ParamByName(QStringLiteral("LINHA_DIGITAVEL")).SetAsString(LinhaDigitavel);
    q.ExecSQL();
    // The item row already carries its own typed line, so the title's row stays as it was.
    if (ID_SERASA_PEFIN_ITEM != 0) return true;

    data::Query u;
    u.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :LINHA_DIGITAVEL"));
    u.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    u.ParamByName(QStringLiteral("LINHA_DIGITAVEL")).SetAsString(LinhaDigitavel);
    u.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(SequencialTitulo);
    u.ExecSQL();
    return true;
}

// Tells whether at least one row was stored for the title; several rows count the same as one.
// COUNT gives one row even when nothing matches, which is why QTDE is read without testing for an
// empty result.
bool TF_eDocImpressaoBoleto::ExisteBoletoGerado(double SequencialTitulo)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT COUNT(1) QTDE FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO"));
    q.ParamByName(QStringLiteral("SEQ_BOLETO")).SetAsFloat(SequencialTitulo);
    q.Open();
    return q.FieldByName(QStringLiteral("QTDE")).AsInteger() > 0;
}

// Loads the title's stored PDF into a file and opens or prints it. An empty path from
// carregarBoleto ends in false with no message from here, while an exception is reported through
// informaErro.
bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar)
{
    try {
        const QString caminho = carregarBoleto(SequencialTitulo);
        if (caminho.isEmpty()) return false;
        return Visualizar ? U_NORVA::AbreArquivo(caminho) : U_NORVA::ImprimeArquivo(caminho);
    } catch (const data::Abort&) {
        // An abort is passed on as it came, ahead of the general handler, so it is not shown as an
        // error.
        throw;
    } catch (const std::exception& e) {
        // informaErro itself throws when ImpressaoBoletoPelaTelaTituloReceber is on, so the false
        // below is reached only in the other mode.
        informaErro(QStringLiteral("O boleto do título não pôde ser aberto: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Merges the run's PDFs into one file and opens or prints that file once. Having nothing to print
// is not a failure: outside the ImpressaoBoletoPelaTelaTituloReceber mode the user is told so and
// the result is true.
bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const QStringList& Boletos)
{
    try {
        data::Query pref;
        pref.SQL.Add(QStringLiteral("SELECT MODO_EMISSAO_DOCUMENTO_EDOC FROM NORVA_RH.FUNCIONARIO WHERE TRIM(USERNAME) = TRIM(USER)"));
        pref.Open();
        // The preference belongs to the employee row of the connected database user. Without such
        // a row this is false and Imprimir alone decides below.
        const bool visualiza = !pref.IsEmpty() &&
                               pref.FieldByName(QStringLiteral("MODO_EMISSAO_DOCUMENTO_EDOC")).AsString() == QLatin1String("V");
        // The empty list is answered here without calling the merge, and an empty name coming back
        // from the merge takes the same path as no boletos at all.
        const QString juntado = Boletos.isEmpty() ? QString() : U_NORVA::JuntaArquivosPDF(Boletos, QStringLiteral("Boletos.pdf"));
        if (juntado.isEmpty()) {
            const QString m = QStringLiteral("Nenhum Boleto a Ser Impresso!");
            if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(m);
            ui::MessageDlg(m, ui::MsgDlgType::Information, ui::mbOK);
            return true;
        }
        // Printing needs both conditions against it to fail: a user with mode "V" gets the file
        // opened even when Imprimir is 1, and Imprimir at 0 opens it for everybody.
        if (visualiza || Imprimir == 0) U_NORVA::AbreArquivo(juntado);
        else U_NORVA::ImprimeArquivo(juntado);
        return true;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        informaErro(QStringLiteral("Os boletos não puderam ser impressos: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Chooses one channel for an error: an exception when ImpressaoBoletoPelaTelaTituloReceber is on,
// else the log, and a dialog only if log returns false. Callers must expect it to throw.
void TF_eDocImpressaoBoleto::informaErro(const QString& mensagem)
{
    if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(mensagem);
    if (!log(mensagem, ui::clRed)) ui::MessageDlg(mensagem, ui::MsgDlgType::Error, ui::mbOK);
}

bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar)
{
    // The empty path makes the other overload load the stored boleto itself and remove that file
    // afterwards.
    return GerarNotificacaoEnvioBoleto(SequencialTitulo, QString(), Enviar);
}

// Builds one notification for the title and hands it to the composer. True also covers the cases
// with nothing to do: Enviar off, the company's parameter off, no configuration row. When an
// address is missing, the result is false after the notes to the manager, or true when there is no
// manager to tell.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar)
{
    // Tested before any query, so a caller may pass its own option straight through.
    if (!Enviar) return true;
    {
        // The title's company must have ENVIAR_EMAIL_BOLETO at 1. Otherwise the call ends here,
        // before a composer is created or a file is loaded.
        data::Query p;
        p.SQL.Add(QStringLiteral("SELECT COUNT(1) QTDE FROM NORVA_FIN.TITULO_RECEBER T JOIN NORVA_FIN.PARAMETROS P "
                                 "ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA"));
        p.SQL.Add(QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQ AND P.ENVIAR_EMAIL_BOLETO = 1"));
        p.ParamByName(QStringLiteral("SEQ")).SetAsFloat(SequencialTitulo);
        p.Open();
        if (p.FieldByName(QStringLiteral("QTDE")).AsInteger() == 0) return true;
    }
    // The query is a member reused from title to title: it is closed first so that Open reads with
    // the new number.
    qryDadosEmail.Close();
    qryDadosEmail.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(SequencialTitulo);
    qryDadosEmail.Open();
    // Reads from the current row of qryDadosEmail, so that query has to stay open and unmoved
    // until the last tag below is filled.
    const auto d = [this](const char* c) -> data::Field& { return qryDadosEmail.FieldByName(QLatin1String(c)); };
    if (qryDadosEmail.IsEmpty()) {
        // The log is tried first. Only when it does not take the message does the user get an
        // exception or a dialog, depending on who called.
        if (!log(QStringLiteral("Esta empresa não está com parâmetros de Notificação configurados."), ui::clRed)) {
            if (ImpressaoBoletoPelaTelaTituloReceber)
                throw data::DataError(QStringLiteral("Esta empresa não está com parâmetros de Notificação configurados."));
            ui::MessageDlg(QStringLiteral("ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados."),
                           ui::MsgDlgType::Warning, ui::mbOK);
        }
        return true;
    }

    // The entity's financial addresses, in query order, joined by ";".
    QStringList emails;
    qryEntidade.Close();
    qryEntidade.ParamByName(QStringLiteral("id_entidade")).SetAsFloat(d("ID_ENTIDADE").AsFloat());
    qryEntidade.Open();
    for (qryEntidade.First(); !qryEntidade.Eof(); qryEntidade.Next())
        emails << qryEntidade.FieldByName(QStringLiteral("EMAIL")).AsString();
    qryEntidade.Close();
    // An entity without rows gives an empty string, which the test before notificar turns away.
    const QString destinatarios = emails.join(QLatin1Char(';'));
    const QString remetente = d("REMETENTE_DEFAULT").AsString();

    // A run keeps its composer for the next title; a call of its own frees it.
    framework::TF_Notify* composer = compositor_ ? compositor_ : ui::CreateForm<framework::TF_Notify>(this);
    // Frees the composer on each way out, exceptions included. During a run the pointer is null,
    // so the composer kept in compositor_ survives for the next title.
    struct Libera {
        framework::TF_Notify* f;
        ~Libera()
        {
            if (f) f->Free();
        }
    } libera{emExecucao_ ? nullptr : composer};
    if (emExecucao_) compositor_ = composer;
    auto n = std::make_shared<framework::TNotificacoes>();
    // Up to 15 significant digits keep a whole number whole: 12345678 stays "12345678", where the
    // default of 6 digits would give "1.23457e+07".
    n->chave = QString::number(SequencialTitulo, 'g', 15);
    n->tabela = QStringLiteral("NORVA_FIN.TITULO_RECEBER");
    n->remetente = remetente;
    n->destinatario = destinatarios;
    n->assunto = d("ASSUNTO").AsString();
    n->mensagem = d("MENSAGEM").AsString();
    n->nome = d("RAZAO_SOCIAL").AsString();
    n->codigoEmpresa = d("CODIGO_EMPRESA").AsFloat();
    n->idProcesso = d("ID_PROCESSO_NOTIFICACAO").AsFloat();
    n->Entidade->idEntidade = d("ID_ENTIDADE").AsFloat();
    framework::TEntidade& e = *n->Entidade;
    e.adicionarTag(QStringLiteral("<EMPRESA_CNPJ>"), d("EMPRESA_CNPJ").AsString());
    e.adicionarTag(QStringLiteral("<EMPRESA_RAZAO_SOCIAL>"), d("EMPRESA_RAZAO_SOCIAL").AsString());
    e.adicionarTag(QStringLiteral("<EMPRESA_ENDERECO>"), d("EMPRESA_ENDERECO").AsString());
    e.adicionarTag(QStringLiteral("<EMPRESA_CEP>"), d("EMPRESA_CEP").AsString());
    e.adicionarTag(QStringLiteral("<EMPRESA_UF>"), d("EMPRESA_UF").AsString());
    e.adicionarTag(QStringLiteral("<EMPRESA_CIDADE>"), d("EMPRESA_CIDADE").AsString());
    e.adicionarTag(QStringLiteral("<CLIENTE_CNPJ>"), d("CLIENTE_CNPJ").AsString());
    e.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), d("RAZAO_SOCIAL").AsString());
    // These tags are registered with empty text, because this notification is about one title and
    // no list, total or credit figure is worked out here.
    for (const char* vazia : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
                              "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
                              "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
        e.adicionarTag(QLatin1String(vazia), QString());
    e.adicionarTag(QStringLiteral("<TITULO_DATA_VENCIMENTO>"), d("DATA_VENCIMENTO").AsDate().toString(QStringLiteral("dd/MM/yyyy")));
    e.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), d("NOTA_SAIDA").AsString());

    // A path given by the caller remains the caller's file and is not deleted. Only a file loaded
    // by this line is passed to the remover below.
    const QString caminho = Caminho.isEmpty() ? carregarBoleto(SequencialTitulo) : Caminho;
    // A file loaded here only for the attachment is read into the queued e-mail: removed
    // when this call ends.
    struct Remove {
        QString arquivo;
        ~Remove()
        {
            if (!arquivo.isEmpty()) QFile::remove(arquivo);
        }
    } remove{Caminho.isEmpty() ? caminho : QString()};
    // Without a file the notification still goes on, with no attachment and no <LISTA_ANEXO> tag.
    if (!caminho.isEmpty()) {
        auto anexo = std::make_shared<framework::TAnexo>();
        anexo->nomeArquivo = QFileInfo(caminho).fileName();
        anexo->caminhoArquivo = caminho;
        anexo->tamanhoArquivo = composer->getTamanhoArquivoFormatado(caminho);
        n->ListaAnexos.push_back(anexo);
        e.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QFileInfo(caminho).fileName());
    }

    // Sender and recipient must both be non-blank; one of them missing leads to the notes below
    // instead.
    if (!destinatarios.trimmed().isEmpty() && !remetente.trimmed().isEmpty()) return composer->notificar({n});

    IGerenciadorBoleto* gerenciador = GerenciadorServidor ? GerenciadorServidor : GerenciadorNativo;
    // Each title without an address is told with its own note and is not sent, whatever
    // the titles before it were.
    if (!gerenciador) return true;
    // Looks up the invoice only to name it in the notes. The joins are inner, so a title without a
    // matching invoice gives no row, and number and series are left empty in the text.
    data::Query nfe;
    nfe.SQL.Add(QStringLiteral("SELECT NF.NUMERO_DOCUMENTO, NF.SERIE FROM NORVA_FIN.TITULO_RECEBER T"));
    nfe.SQL.Add(QStringLiteral("  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = "
                               "T.SEQUENCIAL_TITULO_RECEBER"));
    nfe.SQL.Add(QStringLiteral("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA AND "
                               "NVL(NS.SITUACAO, 'I') = 'I'"));
    nfe.SQL.Add(QStringLiteral("  JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND NF.SITUACAO = 'A'"));
    nfe.SQL.Add(QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQ"));
    nfe.ParamByName(QStringLiteral("SEQ")).SetAsString(QString::number(SequencialTitulo, 'g', 15));
    nfe.Open();
    const QString numero = nfe.IsEmpty() ? QString() : nfe.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
    const QString serie = nfe.IsEmpty() ? QString() : nfe.FieldByName(QStringLiteral("SERIE")).AsString();
    // The two tests are independent: with both addresses missing, both notes are shown.
    if (remetente.trimmed().isEmpty())
        gerenciador->exibirLog(QStringLiteral("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") +
                                   numero + QStringLiteral(" série ") + serie,
                               ui::clRed);
    if (destinatarios.trimmed().isEmpty())
        gerenciador->exibirLog(QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos emails da "
                                              "Entidade) para a NFe ") +
                                   numero + QStringLiteral(" série ") + serie,
                               ui::clRed);
    return false;
}

}  // namespace printing
