/*
 * Produces the boletos of a selection of titles, one PDF per title, then e-mails and prints them.
 * GerarBoleto drives the run: it opens the selection, and for each row loads the stored file or
 * draws a number, checks the account, makes a PDF and stores it. The helpers read the current row
 * of Q_Impressao_Boleto_Laser and leave results in members, so they depend on the cursor and on
 * their order of calls. FormCreate must have run before, since it saves the SQL texts each
 * selection starts from. ImpressaoBoletoPelaTelaTituloReceber decides whether errors are thrown to
 * the caller or shown here.
 */
#include "printing/U_EdocImpressaoBoleto.h"
#include "printing/U_MensagemNossoNumero.h"
#include "printing/U_Rel_DivergenciaHomologacao.h"
#include "printing/U_ValidacaoHomologacaoBoleto.h"

#include "framework/U_NORVA.h"
#include "framework/U_Notify.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

// Either manager may be null, and nothing in this file assigns them, so each use tests the pointer
// first.
IGerenciadorBoleto* GerenciadorNativo = nullptr;
IGerenciadorBoleto* GerenciadorServidor = nullptr;
TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;

namespace {

bool mostrando(const IGerenciadorBoleto* g) { return g && g->Showing(); }

}  // namespace

// The server manager wins when both are showing. The result is null when neither is, and callers
// must allow for that.
IGerenciadorBoleto* GerenciadorVisivel()
{
    if (mostrando(GerenciadorServidor)) return GerenciadorServidor;
    if (mostrando(GerenciadorNativo)) return GerenciadorNativo;
    return nullptr;
}

// Reduces a document number to its digits in one comparable form: "123.456.789-09" has 11 digits
// and becomes "00012345678909". A text of zeros alone keeps one zero and is padded to 14, while a
// text without digits gets the fixed value below.
QString FormataCPFCNPJ(const QString& Texto)
{
    // The comparison accepts ASCII digits only; QChar::isDigit would also let through digits of
    // other scripts.
    QString d;
    for (const QChar c : Texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    if (d.isEmpty()) return QStringLiteral("000000000000000");
    // Leading zeros of the text are the number's: at least 14 digits, never cut.
    while (d.size() > 1 && d.startsWith(QLatin1Char('0'))) d.remove(0, 1);
    return d.size() >= 14 ? d : QString(14 - d.size(), QLatin1Char('0')) + d;
}

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(QObject* owner) : framework::TFilter(owner, QStringLiteral("F_eDocImpressaoBoleto"))
{
    setWindowTitle(QStringLiteral("Detalhe Nota Faturada"));
    B_OK->setEnabled(false);
    B_OK->setVisible(false);
    B_Cancela->setEnabled(false);
    B_Cancela->setVisible(false);
    // The queries must exist before OnCreate fires, because FormCreate reads their SQL texts.
    criarConsultas();
    criarDuplicata();
    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto()
{
    // Cleared only when it points to this form, so destroying one instance does not drop another
    // that has since taken the global.
    if (F_eDocImpressaoBoleto == this) F_eDocImpressaoBoleto = nullptr;
}

void TF_eDocImpressaoBoleto::FormCreate(QObject*)
{
    Empresa = 0;
    ID_SERASA_PEFIN_ITEM = 0;
    Imprimir = 1;
    // GerarBoleto prints the merged file at the end only while this is 0.
    Faturamento = 0;
    // Both texts are kept as they stand before any run, because abreSelecaoTitulos rewrites the
    // query's SQL each time.
    sql_boleto_laser = Q_Impressao_Boleto_Laser.SQL.Text();
    sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser.SQL.Text();
    {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG# 9070*/ calculo_faturamento FROM norva.config_norva"));
        q.Open();
        Metodo_Faturamento = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("calculo_faturamento")).AsString();
    }
    Calculo_Mora = U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_mora")).toString();
    Calculo_Multa = U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_multa")).toString();
}

// Reset at every showing of the form, unlike the values FormCreate sets once.
void TF_eDocImpressaoBoleto::FormShow(QObject*) { ObservacaoDiasProtesto = 0; }

void TF_eDocImpressaoBoleto::b_SairClick(QObject*) { Close(); }

// Does not return: it throws DataError with the message for the title screen, or shows the message
// and throws Abort. Callers rely on this and have no return after the call.
void TF_eDocImpressaoBoleto::erroValidacao(const QString& mensagem)
{
    if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(mensagem);
    ui::MessageDlg(mensagem, ui::MsgDlgType::Error, ui::mbOK);
    throw data::Abort();
}

// Takes the server manager whenever it exists, showing or not, unlike GerenciadorVisivel. A false
// result means nobody got the text, and the caller has to show it another way.
bool TF_eDocImpressaoBoleto::log(const QString& texto, ui::Color cor)
{
    IGerenciadorBoleto* g = GerenciadorServidor ? GerenciadorServidor : GerenciadorNativo;
    if (!g) return false;
    g->exibirLog(texto, cor);
    return true;
}

// Translates the manager's request into GerarBoleto's codes: "I" to view, "N" for any other
// operation, and origin "M" only when viewing from the NFS-e page, otherwise "A". The base date is
// today and regerar is false, so a stored boleto is used where there is one.
bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel)
{
    const auto nfse = [](IGerenciadorBoleto* g) { return mostrando(g) && g->PaginaNFSeSelecionada(); };
    // When the server manager is showing it alone answers, even if the native one has its NFS-e
    // page selected.
    const bool casoNFSe = Operacao == TOperacaoBoleto::opVisualizar &&
                          (mostrando(GerenciadorServidor) ? nfse(GerenciadorServidor) : nfse(GerenciadorNativo));
    const QString origem = casoNFSe ? QStringLiteral("M") : QStringLiteral("A");
    const QString operacao = Operacao == TOperacaoBoleto::opVisualizar ? QStringLiteral("I") : QStringLiteral("N");
    return GerarBoleto(origem, operacao, 0, QDate::currentDate(), QString(), false, Enviar, SomenteLinhaDigitavel);
}

// Writes the newest stored boleto of the title to a new file and returns its path, or an empty
// text when none is stored. The id breaks ties between rows of the same date. The caller owns the
// file and has to delete it.
QString TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 0000*/ T.BOLETO_IMPRESSO, T.NOME_ARQUIVO"));
    q.SQL.Add(QStringLiteral("FROM NORVA_FIN.TITULO_RECEBER_BOLETO T"));
    q.SQL.Add(QStringLiteral("WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    q.SQL.Add(QStringLiteral("ORDER BY T.DATA_CRIACAO DESC, T.ID_TITULO_RECEBER_BOLETO DESC"));
    q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(SequencialTitulo);
    q.Open();
    if (q.IsEmpty()) return QString();
    // The stored name (a path of another machine, perhaps) gives only the file's own name;
    // the file is a new one of the private folder, written 0600 (an error reaches the caller).
    QString nome = q.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString().trimmed();
    // The cut is after the last separator of either kind, so "C:\tmp\Tit10.pdf" gives "Tit10.pdf".
    // With no separator both searches return -1, and mid(0) keeps the whole name.
    nome = nome.mid(std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\'))) + 1);
    nome.remove(QChar(0));
    // "." and ".." name folders, not files. The 15 digits keep a large key whole: 1234567 gives
    // "Tit1234567.pdf", where the default of 6 would give "1.23457e+06".
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        nome = QStringLiteral("Tit") + QString::number(SequencialTitulo, 'g', 15) + QStringLiteral(".pdf");
    try {
        const QString caminho = platform::files::NovoArquivoTrabalho(nome);
        platform::files::GravaArquivo(caminho, q.FieldByName(QStringLiteral("BOLETO_IMPRESSO")).AsBytes());
        return caminho;
    } catch (const platform::files::EArquivo& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
}

// Both kinds of selection run through the one query, so the rest of the run need not know which
// SQL was used. It ends on the first row, or at the end when there is none.
void TF_eDocImpressaoBoleto::abreSelecaoTitulos(bool avulsa, const QString& secao, const QString& ordem, const QDate& DataBase,
                                                int OpcaoValor)
{
    data::Query& q = Q_Impressao_Boleto_Laser;
    q.Close();
    // Starting from the saved text drops the sections and the ORDER BY of the previous run, which
    // would otherwise pile up.
    q.SQL.SetText(avulsa ? sql_boleto_avulso : sql_boleto_laser);
    // Both criteria are switched off before the wanted one is switched on, so exactly the section
    // asked for takes part.
    U_NORVA::AlternaSecoesSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    U_NORVA::AlternaSecoesSQL(q, {secao}, true);
    q.SQL.Add(ordem);
    q.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(DataBase.startOfDay());
    q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(OpcaoValor);
    q.Open();
    q.First();
}

void TF_eDocImpressaoBoleto::verificaComponentesPdf()
{
    // One missing library is enough to start the installation.
    if (U_NORVA::DLLCarregavel(QStringLiteral("PDFSplitMerge.DLL")) && U_NORVA::DLLCarregavel(QStringLiteral("pdfkit.dll"))) return;
    try {
        U_NORVA::InstalaComponentesPDF(false);
    } catch (const std::exception&) {
        const QString m = QStringLiteral("É necessário Registrar as Dlls PDFSplitMerge.DLL e pdfkit.dll! Por favor, contacte o "
                                         "Setor de T.I. ");
        if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(m);
        // Without the title screen a failed installation is only reported, and the run goes on.
        ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
    }
}

// Takes the company from the row the selection stands on. GerarBoleto calls it once, before its
// loop, so that is the first title's company. The two parameter queries go by CODIGO_EMPRESA and
// the cedente by EMPRESA_LOCAL.
void TF_eDocImpressaoBoleto::abreParametrosEmpresa()
{
    data::Query& q = Q_Impressao_Boleto_Laser;
    const double empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    Q_ParametrosFinanceiro.Close();
    Q_ParametrosFinanceiro.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    Q_ParametrosFinanceiro.Open();
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    Q_Parametros.Open();
    Q_DadosCedente.Close();
    Q_DadosCedente.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(q.FieldByName(QStringLiteral("EMPRESA_LOCAL")).AsFloat());
    Q_DadosCedente.Open();
}

// Uses the conta_correspondente member and not the row's field, so numeraTituloAtual must set it
// for the current title first.
void TF_eDocImpressaoBoleto::abreAgenciaBoleto()
{
    data::Query& q = Q_Impressao_Boleto_Laser;
    Q_AgenciaBoleto.Close();
    Q_AgenciaBoleto.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetAsFloat(q.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).AsFloat());
    // No correspondent account is passed as a null parameter and not as account 0.
    if (conta_correspondente.isNull())
        Q_AgenciaBoleto.ParamByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")).Clear();
    else
        Q_AgenciaBoleto.ParamByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")).SetAsFloat(conta_correspondente.toDouble());
    Q_AgenciaBoleto.Open();
}

// Fills the members that describe the current title, then draws its number. The row's values and
// the agency query come before GeraNossoNumero, so that no member still holds the previous title's
// data when it runs.
void TF_eDocImpressaoBoleto::numeraTituloAtual()
{
    const auto campo = [this](const char* nome) -> data::Field& {
        return Q_Impressao_Boleto_Laser.FieldByName(QLatin1String(nome));
    };
    Seq_Titulo = campo("SEQUENCIAL_TITULO_RECEBER").AsFloat();
    Codigo_Banco = campo("CODIGO_BANCO").AsFloat();
    Banco_Correspondente = campo("BANCO_CORRESPONDENTE").AsVariant();
    conta_correspondente = campo("SEQ_CONTA_CORRESPONDENTE").AsVariant();
    abreAgenciaBoleto();
    NumeroBoletoTitulo = GeraNossoNumero();
    gbBoleto.Cedente.LinhaDigitavelRecibPagador = campo("LINHA_DIGITAVEL_RECIB_PAGADOR").AsInteger();
    // The number belongs to the correspondent bank's account when there is one: bank 10 with
    // correspondent 20 gives banco_NN 20. GerarBoleto picks conta by the same test, so a stopped
    // account is the one whose range was checked.
    if (!Banco_Correspondente.isNull()) {
        banco_NN = Banco_Correspondente.toDouble();
        sequencial_conta = conta_correspondente.toDouble();
    } else {
        banco_NN = Codigo_Banco;
        sequencial_conta = Q_Impressao_Boleto_Laser.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).AsFloat();
    }
}

// Returns true only when no title was refused, no e-mail that counts failed and the final print,
// if any, worked. A refusal lets the run go on to the next title, while an exception ends it; the
// two guards below clean up in both cases.
bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor,
                                         const QDate& DataBase, const QString& Justificativa, bool regerar, bool Enviar,
                                         bool SomenteLinhaDigitavel)
{
    bool resultado = true;
    bool recusado = false;
    QStringList listaA;
    // Each title's file is stored with the title (and read into its e-mail) as it is made or
    // loaded; the run removes them all when it ends, however it ends: only the merged file
    // that is shown stays, in the private folder.
    struct Arquivos {
        QStringList lista;
        ~Arquivos()
        {
            for (const QString& a : lista) QFile::remove(a);
        }
    } daExecucao;
    // The run's e-mail composer goes when the run ends.
    struct Compositor {
        // Declared after daExecucao, so it is destroyed first: the composer is freed before the
        // run's files are deleted.
        TF_eDocImpressaoBoleto& f;
        ~Compositor()
        {
            if (f.compositor_) f.compositor_->Free();
            f.compositor_ = nullptr;
            f.emExecucao_ = false;
        }
    } compositor{*this};
    // Set once the guard exists, so every way out of the method lowers it again.
    emExecucao_ = true;
    // Whether anything goes to the final print, from every title's outcome.
    bool imprimirNoFim = false;
    // Accounts the run stopped for: their later titles get no number.
    QSet<double> contasRecusadas;
    data::Query& q = Q_Impressao_Boleto_Laser;

    VDivergenciaHomologacao = false;
    const auto paginaAvulsa = [](IGerenciadorBoleto* g) {
        return mostrando(g) && (g->PaginaNFeSelecionada() || g->PaginaNFSeSelecionada());
    };
    // Chooses between the two saved SQL texts by the page selected in the manager that is showing.
    // With none showing the answer is false and the laser text is used.
    const bool avulsa = mostrando(GerenciadorServidor) ? paginaAvulsa(GerenciadorServidor) : paginaAvulsa(GerenciadorNativo);
    if (Origem == QLatin1String("A"))
        abreSelecaoTitulos(avulsa, QStringLiteral("CRITERIO-01"), QStringLiteral(" ORDER BY t.nota_saida, t.sequencial_titulo_receber "),
                           DataBase, OpcaoValor);
    else
        abreSelecaoTitulos(avulsa, QStringLiteral("CRITERIO-00"), QStringLiteral(" ORDER BY t.sequencial_titulo_receber "), DataBase,
                           OpcaoValor);
    if (q.IsEmpty()) erroValidacao(QStringLiteral("Não há boletos a serem impressos!"));

    verificaComponentesPdf();
    abreParametrosEmpresa();
    const auto campo = [&q](const char* nome) -> data::Field& { return q.FieldByName(QLatin1String(nome)); };


    for (; !q.Eof(); q.Next()) {
        const double titulo = campo("SEQUENCIAL_TITULO_RECEBER").AsFloat();
        // This ends the whole run, not just the title, unless only the digitable line was asked
        // for.
        if (campo("SITUACAO_APROVACAO").AsString() != QLatin1String("A") && !SomenteLinhaDigitavel)
            erroValidacao(QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de "
                                         "Saída não autorizada!"));

        // A title without bank or account has no boleto to make: it is refused and the run
        // goes on with the others (checked for every title, not only the first).
        const bool semAutorizacao = campo("SUPPLIER_CODIGO_AUTORIZACAO").AsString().trimmed().isEmpty();
        const double conta = campo("BANCO_CORRESPONDENTE").IsNull() ? campo("SEQ_CONTA_CORRENTE_DEFAULT").AsFloat()
                                                                      : campo("SEQ_CONTA_CORRESPONDENTE").AsFloat();
        QString recusa;
        if (contasRecusadas.contains(conta))
            recusa = QStringLiteral("O boleto do título ") + campo("NUMERO_TITULO").AsString() +
                     QStringLiteral(" não foi gerado: a geração desta conta corrente foi interrompida.");
        else if (semAutorizacao && campo("CODIGO_BANCO").IsNull())
            recusa = QStringLiteral("O título referente a nota ") + campo("NOTA_SAIDA").AsString() +
                     QStringLiteral(" não esta relacionado a nenhum banco!");
        else if (semAutorizacao && campo("CONTA_CORRENTE_DEFAULT").IsNull())
            recusa = QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!");
        // For the title screen this throws, and the run ends. Otherwise it only reports and marks
        // the run, so each use must be followed by continue.
        const auto recusar = [&](const QString& motivo) {
            if (ImpressaoBoletoPelaTelaTituloReceber) throw data::DataError(motivo);
            if (!log(motivo, ui::clRed)) ui::MessageDlg(motivo, ui::MsgDlgType::Error, ui::mbOK);
            recusado = true;
        };
        if (!recusa.isEmpty()) {
            recusar(recusa);
            continue;
        }

        // Two separate decisions: adicionar is about the final print, notificar about the e-mail.
        // A customer flagged not to get boletos at invoicing loses both, whereas an already
        // existing boleto only keeps the title out of the print.
        bool adicionar = true, notificar = Enviar;
        if (Origem == QLatin1String("A") && Enviar && campo("NAO_EMITE_BOLETO_FATURAMENTO").AsInteger() == 1) {
            adicionar = false;
            notificar = false;
        } else if (FEnviaBoletoApenasSeNaoExistir == 1 && ExisteBoletoGerado(titulo)) {
            adicionar = false;
        }
        // This title's own outcome: whether its boleto joins the final print.
        bool imprimirTitulo = adicionar;
        // These texts are kept in members, so they are emptied here to keep one title's data off
        // the next one's boleto.
        V_DadosAgenciaBoleto.clear();
        V_PostoAgencia.clear();
        V_ObservacaoBoleto.clear();
        if (!semAutorizacao) regerar = false;

        QString caminho;
        bool armazenado = false;
        if (!regerar) {
            // An empty path means nothing is stored, and the title goes on to be generated below.
            // With "N" a stored file is also e-mailed; if that fails the title leaves the print,
            // but the file still counts as stored and is not made again.
            caminho = carregarBoleto(titulo);
            if (Operacao == QLatin1String("N")) {
                if (!caminho.isEmpty()) {
                    if (!GerarNotificacaoEnvioBoleto(titulo, notificar)) {
                        imprimirTitulo = false;
                        resultado = false;
                    }
                    armazenado = true;
                }
            } else if (!caminho.isEmpty()) {
                armazenado = true;
            }
        }

        if (regerar || !armazenado) {
            // The COM engine is a Windows component: such an account gets no boleto here, and
            // no number is drawn for it.
            if (campo("UTILIZA_COBREBEMX").AsInteger() == 1) {
                recusar(QStringLiteral("A impressão de boletos pelo componente CobreBemX não está disponível neste módulo."));
                continue;
            }
            numeraTituloAtual();

            // A number past the end of the account's range pays no one: the account stops here.
            if (VerificaFaixaNossoNumero(banco_NN, sequencial_conta)) {
                // With three titles on one account and the range ending at the second, the first
                // gets its boleto, the second is refused here, and the third is refused at the top
                // of the loop before a number is drawn.
                contasRecusadas.insert(conta);
                recusar(QStringLiteral("O boleto do título ") + campo("NUMERO_TITULO").AsString() +
                        QStringLiteral(" não foi gerado: a faixa de nosso-número da conta corrente acabou."));
                continue;
            }

            // The bar code and the instruction lines are read only after this fills the title's
            // data; taken earlier they would describe the previous title.
            PreencheTituloBoleto(OpcaoValor);
            const TgbCodigoBarra codigo = gbBoleto.CodigoBarra();
            const LinhasInstrucao linhas = CortaLinhasInstrucao();
            VDivergenciaHomologacao = false;
            // Every title is checked against its account's homologated configuration, whoever
            // asked for the run; the check first clears this user's rows, so what it finds is
            // this title's. A change stops the account: what changed is shown, its titles get
            // no boleto, the others go on.
            ValidaHomologacaoBoleto(*this);
            if (ExisteDivergenciaHomologacao()) {
                VDivergenciaHomologacao = true;
                MostraDivergenciasHomologacao(this);
                contasRecusadas.insert(conta);
                recusar(QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização "
                                       "homologada foi alterada!"));
                continue;
            }
            try {
                QStringList listaB;
                caminho = gbBoleto.GerarPDF(QStringLiteral("X"), Origem, listaB);
                // Stored before the e-mail goes out, so a boleto the customer receives is already
                // on record.
                GravaBoletoGerado(caminho, Origem, titulo, campo("VALOR").AsFloat(), Justificativa, codigo.LinhaDigitavel,
                                  linhas.Linhas, linhas.LocalPagamento, listaB);
                // The e-mail attaches the file just written and stored, not a copy read back.
                if (Origem == QLatin1String("A")) {
                    if (!GerarNotificacaoEnvioBoleto(titulo, caminho, notificar)) {
                        imprimirTitulo = false;
                        resultado = false;
                    }
                } else {
                    // Outside origin "A" the result is not looked at: a failed e-mail neither
                    // takes the title out of the print nor changes what the run returns.
                    GerarNotificacaoEnvioBoleto(titulo, caminho, notificar);
                }
            } catch (...) {
                // The path joins daExecucao only further down, so on an exception the guard does
                // not know this file and it has to be removed here. If GerarPDF itself threw, the
                // path is still empty.
                if (!caminho.isEmpty()) QFile::remove(caminho);
                resultado = false;
                throw;
            }
        }
        // Files that will not be printed are listed as well, since they too must go when the run
        // ends.
        if (!caminho.isEmpty()) daExecucao.lista << caminho;
        if (imprimirTitulo && !caminho.isEmpty()) {
            listaA << caminho;
            imprimirNoFim = true;
        }
    }

    // The call stands left of && so that the files are printed even when an earlier e-mail failed.
    // It also has to finish with the single files before the return, because the guard deletes
    // them then.
    if (imprimirNoFim && Faturamento == 0) resultado = ImprimeBoletosGerados(listaA) && resultado;
    return resultado && !recusado;
}

}  // namespace printing
