/*
 * Sends, exports, prints and mails correction letters through an NF-e component that runs inside
 * this process. The base list drives the work and calls the overrides here: the situation query
 * comes before the transmission of a letter, and the export to files before each round of mails.
 * These steps share spdNFe, which FormShow builds for the note's company before the user can start
 * a send. Errors raised by the component as EFiscal, or returned as text holding "EXCEPTION",
 * leave the query and the send as DataError.
 */
#include "edoc_control/U_CartaCorrecaoEletronicaComponente.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "platform/files/PastaTrabalho.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/fiscal/Certificado.h"
#include "platform/ui/Color.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace edoc_control {

namespace data = platform::data;
namespace fiscal = platform::fiscal;

TF_CartaCorrecaoEletronicaComponente* F_CartaCorrecaoEletronicaComponente = nullptr;

namespace {

const char* const kAssunto = "Envio de Nota Fiscal Eletrônica";
const char* const kCorpo = "Segue em anexo o XML da Carta de Correção Eletrônica";

}  // namespace

TF_CartaCorrecaoEletronicaComponente::TF_CartaCorrecaoEletronicaComponente(QObject* owner)
    : TF_CartaCorrecaoEletronicaLista(owner, QStringLiteral("F_CartaCorrecaoEletronicaComponente"))
{
    // The print form's B_PrintClick finds the open list through this pointer.
    F_CartaCorrecaoEletronicaComponente = this;
}

TF_CartaCorrecaoEletronicaComponente::~TF_CartaCorrecaoEletronicaComponente()
{
    // Cleared only while it still points here: a list created later has taken the pointer over and
    // must keep it.
    if (F_CartaCorrecaoEletronicaComponente == this) F_CartaCorrecaoEletronicaComponente = nullptr;
}

// Both names come from the note's key, not from the letter, so letters 1 and 2 of a note share one
// pair of files. Callers therefore export the current letter again before they open, print or mail
// them.
QString TF_CartaCorrecaoEletronicaComponente::arquivoXml() const { return arquivoDaChave(chaveNota(), QStringLiteral(".xml"), platform::files::PastaTrabalho()); }
QString TF_CartaCorrecaoEletronicaComponente::arquivoPdf() const { return arquivoDaChave(chaveNota(), QStringLiteral(".pdf"), platform::files::PastaTrabalho()); }

void TF_CartaCorrecaoEletronicaComponente::FormShow(QObject* Sender)
{
    TF_CartaCorrecaoEletronicaLista::FormShow(Sender);
    // Built anew on each show, as the form may return for a note of another company. gerenciarCCE
    // has opened the note by then, so empresaNota has a row to read.
    spdNFe = CriarComponenteNFe(empresaNota());
}

bool TF_CartaCorrecaoEletronicaComponente::consultarSituacao(const QString& chave, QString& mensagem)
{
    QString resposta;
    try {
        resposta = spdNFe->ConsultarNF(chave);
    } catch (const fiscal::EFiscal& e) {
        throw data::DataError(e.message());
    }
    if (resposta.contains(QLatin1String("EXCEPTION"))) throw data::DataError(resposta);
    TRetornoManager r;
    QString letra;
    try {
        // Two steps under one handler: the answer is parsed, then its status code is mapped to a
        // letter. toInt gives 0 for text that is no number, and that goes through the same
        // mapping.
        r = LeRetornoConsulta(resposta);
        letra = RetornaSituacaoCStat(r.situacao.toInt());
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Atenção! O Zirired aDiz encontrou problemas com este documento! Verifique! \r")
                              + QString::fromUtf8(e.what()));
    }
    // Filled for both outcomes: when the result is false, enviarCCE shows this text as its error.
    mensagem = r.descricaoSituacao;
    exibirLog(mensagem);
    return letra == QLatin1String("A");
}

TRetornoCCe TF_CartaCorrecaoEletronicaComponente::transmitirEvento(const TEvento& e)
{
    QString resposta;
    try {
        resposta = spdNFe->EnviarCCe(e.chave, e.correcao, e.dataEvento, e.orgao, QStringLiteral("0"), e.sequencia, e.fuso);
    } catch (const fiscal::EFiscal& x) {
        throw data::DataError(x.message());
    }
    if (resposta.contains(QLatin1String("EXCEPTION"))) throw data::DataError(resposta);
    const TRetornoManager r = LeRetornoEventoCCe(resposta);
    TRetornoCCe ret;
    ret.status = r.situacao;
    ret.motivo = r.descricaoRetorno;
    // A refusal is returned, not thrown, because enviarCCE needs the status to tell a duplicate
    // from other refusals.
    if (RetornaSituacaoCCe(r.situacao.toInt()) != QLatin1String("A")) {
        exibirLog(r.descricaoRetorno, platform::ui::clRed);
        return ret;
    }
    exibirLog(r.descricaoRetorno, platform::ui::clGreen);
    ret.autorizada = true;
    ret.protocolo = r.protocolo;
    // The authorised XML is picked up from the file the component leaves in its folder. Without a
    // folder or a readable file the letter still counts as authorised, and gravaCarta stores a
    // null XML.
    if (!spdNFe->DiretorioXml.isEmpty())
        if (const auto lido = platform::files::LeArquivo(QDir(spdNFe->DiretorioXml).filePath(e.chave + QStringLiteral("-cce.xml"))))
            ret.xml = QString::fromUtf8(*lido);
    return ret;
}

void TF_CartaCorrecaoEletronicaComponente::exportaCartaAtual()
{
    const QString xml = MainTable.FieldByName(QStringLiteral("XML")).AsString();
    platform::files::GravaArquivo(arquivoXml(), xml.toUtf8());
    // Covers an export without a component; enviarEmailPara relies on it, since prepararEmail runs
    // this method first.
    if (!spdNFe) spdNFe = CriarComponenteNFe(empresaNota());
    try {
        spdNFe->ExportarCCe(xml, arquivoPdf());
        platform::files::ProtegeArquivo(arquivoPdf());
    } catch (const fiscal::EFiscal& e) {
        throw data::DataError(e.message());
    }
}

void TF_CartaCorrecaoEletronicaComponente::prepararEmail() { exportaCartaAtual(); }

void TF_CartaCorrecaoEletronicaComponente::enviarEmailPara(const QString& endereco)
{
    auto campo = [this](const char* n) { return Q_DadosEmail.FieldByName(QString::fromLatin1(n)).AsString(); };
    fiscal::TspdNFe::TEmailSettings& s = spdNFe->EmailSettings;
    s.ServidorSmtp = campo("SERVIDOR_SMTP");
    s.Porta = Q_DadosEmail.FieldByName(QStringLiteral("PORTA_SMTP")).AsInteger();
    s.Autenticacao = true;
    s.TimeOut = 60000;
    s.QtdeTentativas = 2;
    // TLS always: implicit when the company's mailbox says SSL, STARTTLS required otherwise.
    s.UseTLS = Q_NFe.FieldByName(QStringLiteral("POSSUI_CONEXAO_SEGURA_SSL")).AsInteger() == 1
                   ? fiscal::TspdNFe::TUseTLS::utUseImplicitTLS
                   : fiscal::TspdNFe::TUseTLS::utUseRequireTLS;
    s.EmailRemetente = campo("EMAIL_REMETENTE");
    s.Usuario = campo("USUARIO_AUT_SMTP");
    s.Senha = campo("SENHA_EMAIL");
    s.EmailDestinatario = endereco;
    // EmailSettings lives on in the component between addresses, so both copy lists are emptied
    // for each message.
    s.CC.clear();
    s.CCo.clear();
    s.Assunto = QString::fromUtf8(kAssunto);
    s.Mensagem = QString::fromUtf8(kCorpo);
    try {
        spdNFe->EnviarNotaDestinatarioAnexos(arquivoPdf(), arquivoXml());
    } catch (const fiscal::EFiscal& e) {
        throw data::DataError(e.message());
    }
}

void TF_CartaCorrecaoEletronicaComponente::visualizar()
{
    exportaCartaAtual();
    U_NORVA::AbreArquivo(arquivoPdf());
}

void TF_CartaCorrecaoEletronicaComponente::imprimir()
{
    exportaCartaAtual();
    U_NORVA::ImprimeArquivo(arquivoPdf());
    U_NORVA::AbreArquivo(arquivoPdf());
}

}  // namespace edoc_control
