/*
 * Carries out the correction-letter list's actions through the document-manager server. The status
 * query, the letter's transmission, the e-mail and the PDF each call setarParametrosCookie first,
 * then make their request through the one client, IdHTTP1, and check the reply for an error before
 * using it. The order matters because that first call also refreshes the delimiter by which
 * replies are split. Printing makes no request here and opens a form of its own.
 */
#include "edoc_control/U_CartaCorrecaoEletronica.h"

#include "edoc_control/U_CartaCorrecaoEletronicaImpressao.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"

#include <QDir>

namespace edoc_control {

namespace data = platform::data;
namespace net = platform::net;
namespace ui = platform::ui;

TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica = nullptr;

QString linhasFormulario(const CamposManager& campos)
{
    QString out;
    for (const auto& [nome, valor] : campos) {
        if (valor.contains(QLatin1Char('\r')) || valor.contains(QLatin1Char('\n')))
            throw data::DataError(QStringLiteral("Atenção! O campo %1 não pode ter quebra de linha.").arg(nome));
        // The last line ends in CRLF too, and an empty value still gives its line, as "EmailCC=".
        out += nome + QLatin1Char('=') + valor + QStringLiteral("\r\n");
    }
    return out;
}

TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(QObject* owner)
    : TF_CartaCorrecaoEletronicaLista(owner, QStringLiteral("F_CartaCorrecaoEletronica"))
{
    F_CartaCorrecaoEletronica = this;
}

TF_CartaCorrecaoEletronica::~TF_CartaCorrecaoEletronica()
{
    // Cleared only while it still points at this form, so destroying an older one does not lose a
    // newer one.
    if (F_CartaCorrecaoEletronica == this) F_CartaCorrecaoEletronica = nullptr;
}

void TF_CartaCorrecaoEletronica::setarParametrosCookie()
{
    Q_Parametros.Close();
    // The query is closed and reopened so that a note of another company brings that company's
    // row. ServerURL and Delimitador are copied after the session is configured, and replaced on
    // each call.
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresaNota());
    Q_Parametros.Open();
    IdHTTP1.configuraSessao(Q_Parametros, Q_NFe.FieldByName(QStringLiteral("CNPJ_EMITENTE_NFE")).AsString(),
                            QStringLiteral("EDOC"), false);
    ServerURL = IdHTTP1.ServerURL();
    Delimitador = IdHTTP1.Delimitador();
}

bool TF_CartaCorrecaoEletronica::consultarSituacao(const QString& chave, QString& mensagem)
{
    setarParametrosCookie();
    const QString r = IdHTTP1.get(TClienteManager::caminho(
        QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
        {{QStringLiteral("limite"), QStringLiteral("1")},
         {QStringLiteral("Campos"),
          QStringLiteral("nprotenvio,chave,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao")},
         {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}}));
    IdHTTP1.validaException(r);
    if (nenhumRegistroManager(r)) {
        mensagem = QStringLiteral("Nenhum registro encontrado.");
        return false;
    }
    // Positions follow the order asked for in Campos: 0 is nprotenvio, 1 chave, 2 motivo and 3
    // situacao. Changing that list means changing these indexes.
    const QStringList f = camposManager(r.trimmed(), Delimitador);
    exibirLog(f.value(2));
    // Set even when the answer turns out to be yes, so the text means something only when the
    // result is false.
    mensagem = QStringLiteral("Atenção! A NF-e não está autorizada no Manager e-Doc: ") + f.value(3);
    // The match is exact, capitals included; a reply too short to hold the field gives an empty
    // word and so false.
    return f.value(3).trimmed() == QLatin1String("AUTORIZADA");
}

TRetornoCCe TF_CartaCorrecaoEletronica::transmitirEvento(const TEvento& e)
{
    setarParametrosCookie();
    CamposManager campos{{QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
                         {QStringLiteral("chavenota"), e.chave},
                         {QStringLiteral("dhEvento"), e.dataEvento},
                         {QStringLiteral("orgao"), e.orgao},
                         {QStringLiteral("SeqEvento"), QString::number(e.sequencia)},
                         {QStringLiteral("correcao"), e.correcao},
                         {QStringLiteral("lote"), QStringLiteral("0")},
                         {QStringLiteral("fuso"), e.fuso}};
    // The eight fields travel twice, as form fields and as a line list inside "arquivo". The list
    // is built before the append, so it does not contain itself, and a line break in the
    // correction raises here, before the post.
    campos.append({QStringLiteral("arquivo"), QString::fromLatin1(net::percentEncode(linhasFormulario(campos)))});
    const QString r = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/envia"), net::formBody(campos));
    IdHTTP1.validaException(r);
    TRetornoCCe ret;
    if (nenhumRegistroManager(r)) {
        ret.motivo = QStringLiteral("Nenhum registro encontrado.");
        return ret;
    }
    const QStringList f = camposManager(r.trimmed(), Delimitador);
    // Joined again so that a motive holding the delimiter is not cut: with "|",
    // "AUTORIZADA|77|10|a|b" gives protocol 77, status 10 and motive "a|b".
    const QString resto = f.mid(3).join(Delimitador);
    ret.status = f.value(2).trimmed();
    ret.motivo = resto;
    // Status and motive are already filled, so the caller gets the reason for a refusal; the
    // protocol is taken only from an authorised reply.
    if (f.value(0).trimmed() != QLatin1String("AUTORIZADA")) {
        exibirLog(resto, ui::clRed);
        return ret;
    }
    ret.autorizada = true;
    ret.protocolo = f.value(1).trimmed();
    exibirLog(f.value(2));
    exibirLog(resto);
    exibirLog(r);
    return ret;
}

void TF_CartaCorrecaoEletronica::enviarEmailPara(const QString& endereco)
{
    setarParametrosCookie();
    const QString linhas = linhasFormulario({{QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
                                             {QStringLiteral("EmailDestinatario"), endereco},
                                             {QStringLiteral("ChaveNota"), chaveNota()},
                                             {QStringLiteral("EmailCCo"), QString()},
                                             {QStringLiteral("EmailCC"), QString()},
                                             {QStringLiteral("Assunto"), QStringLiteral("Envio de Nota Fiscal Eletrônica")},
                                             {QStringLiteral("Texto"),
                                              QStringLiteral("Segue em anexo o XML da Carta de Correção Eletrônica")},
                                             {QStringLiteral("AnexaPDF"), QStringLiteral("1")}});
    exibirLog(QStringLiteral("Enviando email..."));
    // Here the encoded line list is the whole body, unlike transmitirEvento, which puts it in one
    // form field.
    IdHTTP1.validaException(IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/email"), net::percentEncode(linhas)));
}

void TF_CartaCorrecaoEletronica::visualizar()
{
    setarParametrosCookie();
    const QString endereco = IdHTTP1.get(TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                                                  {{QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
                                                                   {QStringLiteral("ChaveNota"), chaveNota()},
                                                                   {QStringLiteral("url"), QStringLiteral("1")},
                                                                   {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}}));
    // The reply is used as the PDF's address, so an error text must be stopped before the download
    // tries to open it.
    IdHTTP1.validaException(endereco);
    U_NORVA::AbreArquivo(IdHTTP1.baixaPdf(endereco, chaveNota(), platform::files::PastaTrabalho()));
}

void TF_CartaCorrecaoEletronica::imprimir()
{
    auto* f = ui::CreateForm<TF_CartaCorrecaoEletronicaImpressao>(&ui::application());
    // Frees the form on every way out, also when ShowModal raises.
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{f};
    f->v_cte = 0;
    // Set before ShowModal, which returns only once the form is closed.
    f->vEmpresa = empresaNota();
    f->ShowModal();
}

}  // namespace edoc_control
