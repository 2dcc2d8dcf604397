// The document-server form's MD-Fe: its entry, the send of the ticked manifests as one lot
// (each manifest then read back from the server by its key), the resolution of manifests left
// in processing, the discard at the server and the closing ("encerra"). The server is told to
// close the manifest where its issuer is; the manifest is marked closed only when the
// server's consultation afterwards reports it so.

#include "U_eDoc.h"

#include "edoc_control/RetornoManager.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"


namespace edoc_manager {

using U_NORVA::TRetornoManager;
using namespace edoc_control;

namespace {

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

QString codificaMDFe(const QString& v) { return QString::fromLatin1(platform::net::percentEncode(v)); }

// The IBGE codes are numbers in the table and digits at the server.
QString inteiro(data::DataSet& q, const char* nome)
{
    data::Field& f = q.FieldByName(QString::fromLatin1(nome));
    return f.IsNull() ? QString() : QString::number(qint64(f.AsFloat()));
}


const char* const kCamposEnvioMDFe =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtEncerramento,nprotenc,nlote";

// The log table keeps the head of a reply only.
QString inicio(const QString& texto) { return texto.left(1800).trimmed(); }

}  // namespace

void TF_eDoc::gerenciarMDFe()
{
    if (!abrirEntradaMDFe()) return;
    iniciarSessaoEmitente(Q_MDFe, "EMITENTE_CNPJ");
    VerificaVencimentoCertificado(QStringLiteral("mdfe"));
    carregarModosMDFe();
    ShowModal();
}

void TF_eDoc::gerenciaEncerramentoMDFe(data::Query& selecao)
{
    atualizarStatusMDFe();
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) ids.push_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsFloat());
    for (double id : ids) encerrarMDFe(int(id));
    reselecionarDocumentos(selecao, QStringLiteral("ID_MDFE"), true);
}

// ---- the send ----

void TF_eDoc::reselecionarMDFe(data::DataSet& query) { reselecionarDocumentos(query, QStringLiteral("ID_MDFE"), true); }

void TF_eDoc::exibirResultadoMDFe(const TRetornoManager& r)
{
    exibirResultadoDFe(QStringLiteral("MDFe"), r, QStringLiteral("CONTINGENCIA"));
}

void TF_eDoc::enviarMDFeFacade(data::Query& selecao)
{
    if (!notasRomaneioProntasMDFe(selecao)) return;
    comReselecao(selecao, QStringLiteral("ID_MDFE"), true, [&] {
        if (!verificaSelecaoMDFe(QStringLiteral("E"), formaEmissaoMDFe())) return;
        if (selecao.Active() && !selecao.IsEmpty()) atualizarStatusMDFe();
        RichProgresso->Clear();
        TRetornoManager retorno;
        enviarLoteMDFe(selecao, retorno);
        exibirLog(QString(), ui::clBlack);
        reselecionarMDFe(selecao);
    });
}

void TF_eDoc::enviarLoteMDFe(data::Query& selecao, TRetornoManager& retorno)
{
    if (consultarNumeracaoAutomatica(QStringLiteral("MDFE")))
        throw data::DataError(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento MDF-e está com numeração\r"
                                             "      automática ativa no ManagerEdoc."));
    TFormaEmissao forma = formaEmissaoMDFe();
    forma.MotivoContingencia = obterMotivoContingencia();
    exibirLog(QStringLiteral("Montando lote de envio MDFe..."), ui::clBlack);
    const double lote = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_fis.sq_mdfe_numero_lote"));
    QStringList texto{QStringLiteral("Formato=tx2")};
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        TMDFe mdfe;
        mdfe.id_mdfe = selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger();
        // Refused before anything changes: the manifest stays as it was.
        if (const QString recusa = documentosRecusadosMDFe(mdfe.id_mdfe); !recusa.isEmpty()) {
            for (const QString& linha : recusa.split(QLatin1Char('\n'))) exibirLog(linha, ui::clRed);
            continue;
        }
        gravarFormaEmissaoMDFe(mdfe.id_mdfe, forma);
        setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
        montarTx2MDFe(mdfe, lote);
        texto << *mdfe.MDFe;
        exibirLog(QStringLiteral("MDFe ") + campo(selecao, "NUMERO_MDFE") + QStringLiteral(" adicionado ao lote."), ui::clBlack);
    }
    if (texto.size() == 1) return;   // every manifest refused: nothing to send
    // The log lines name the manifest the selection stands on: the lot's last.
    if (!selecao.IsEmpty()) selecao.Last();
    const QString numero = selecao.IsEmpty() ? QString() : campo(selecao, "NUMERO_MDFE");
    exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
    const QString resposta = postarMDFe(texto);
    Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                         QStringLiteral("Retorno MDFE - ") + numero + QStringLiteral(" - ") + inicio(resposta));
    IdHTTP1.validaException(resposta);

    const QString d = delimitador();
    QStringList consultas;
    for (const QString& linha : linhasRetornoManager(resposta)) {
        // A line in contingency carries the key first; the others after their first field.
        QString resto = linha;
        if (!linha.contains(QLatin1String("999")) && !linha.toUpper().contains(QStringLiteral("CONTINGÊNCIA"))) {
            const qsizetype p = linha.indexOf(d);
            resto = p >= 0 ? linha.mid(p + d.size()) : QString();
        }
        const QString chave = resto.section(d, 0, 0).trimmed();
        if (chave.isEmpty()) continue;
        consultas << linhasRetornoManager(IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta?Campos=") +
                                                      QString::fromLatin1(kCamposEnvioMDFe) + QStringLiteral("&Filtro=chave=") +
                                                      codificaMDFe(chave)));
        Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                             QStringLiteral("Consulta MDFE - ") + numero + QStringLiteral(" - ") +
                                 inicio(consultas.join(QStringLiteral("\r\n"))));
    }
    aplicarConsultas(selecao, "ID_MDFE", consultas, forma.descricao,
                     [&](const TRetornoManager& r) {
                         setarSituacaoMDFe(r, false);
                         exibirResultadoMDFe(r);
                     },
                     [&](int id) { gravarFormaEmissaoMDFe(id, forma); }, retorno);
}

QString TF_eDoc::postarMDFe(const QStringList& tx2)
{
    return IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/mdfe/envia"), campoFormulario("arquivo", tx2.join(QStringLiteral("\r\n"))));
}

// ---- the situation, the XML and the discard ----

void TF_eDoc::setarSituacaoMDFe(const TRetornoManager& r, bool descartar)
{
    gravarXmlMDFe(r);
    if (r.situacao == QLatin1String("C")) {
        setarSituacaoMDFeCancelado(r.id_documento, r.chaveAcesso);
    } else if (r.situacao == QLatin1String("D")) {
        // A rejection read after a send leaves the manifest in processing until it is resolved.
        if (!descartar) return;
        setarSituacaoMDFeDigitacao(int(r.id_documento));
        descartarMDFe(r.chaveAcesso);
    } else {
        aplicarSituacaoMDFe(r, false);
    }
}

void TF_eDoc::gravarXmlMDFe(const TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    if (xml.isEmpty()) {
        try {
            xml = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=") +
                              codificaMDFe(r.chaveAcesso));
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            // Without the server's XML the column keeps what it had.
            xml.clear();
        }
    }
    // An error text or an empty reply is no document: the stored XML stays.
    if (xml.trimmed().isEmpty() || IdHTTP1.validaExceptionSemRetornarExcecao(xml)) return;
    TF_eDoc_Gerenciador::gravarXmlMDFe(QStringList{xml}, int(r.id_documento));
}

void TF_eDoc::descartarMDFe(const QString& chave_acesso)
{
    try {
        IdHTTP1.validaException(
            IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/mdfe/descarta"), campoFormulario("chaveNota", chave_acesso)));
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao descartar MDFe do Manager e-Doc!") + QString::fromUtf8(e.what()));
    }
}

// ---- the resolution ----

void TF_eDoc::resolverMDFeFacade(data::Query& selecao)
{
    RichProgresso->Clear();
    const TFormaEmissao forma = formaEmissaoMDFe();
    if (forma.codigo != 1) {
        ui::MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::MsgDlgType::Warning,
                       ui::mbOK);
        return;
    }
    comReselecao(selecao, QStringLiteral("ID_MDFE"), true, [&] {
        if (!verificaSelecaoMDFe(QStringLiteral("R"), forma)) return;
        if (selecao.Active() && !selecao.IsEmpty()) atualizarStatusMDFe();
        std::vector<std::pair<int, QString>> manifestos;
        for (; !selecao.Eof(); selecao.Next())
            manifestos.emplace_back(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(), campo(selecao, "CHAVE_ACESSO"));
        for (const auto& [id, chave] : manifestos) {
            resolverDocumentoDFe(TAbaRetorno::MDFe, id, chave);
            exibirLog(QString(), ui::clBlack);
        }
        reselecionarMDFe(selecao);
    });
}

}  // namespace edoc_manager
