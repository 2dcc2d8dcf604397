// A point of sale's coupon after its send, through the document-manager server: the resolve
// of a coupon left in processing, the re-send that first asks the server what it knows, the
// rejections that end the offline contingency's retries, the PDF preview and the recovery of
// the authorised XML.

#include "U_SAT.h"
#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

// The point-of-sale connection that this flow's queries open on; ReenviarNFCe also hands it to
// registrarCancelamentoCupom so the cancellation is recorded there.
QString pdvReenvio() { return QString::fromLatin1(BancoPontoDeVenda); }
QString tracoReenvio() { return QString(40, QLatin1Char('-')); }
QString mensagemReenvio(const std::exception& e) { return QString::fromUtf8(e.what()); }

// True for the states in which the server still has work to do on the coupon: the letter P or one
// of three whole words. The comparison is case-sensitive. ResolverNFCe refuses to resolve outside
// this set and ReenviarNFCe uses it to choose the resolve path, so a new state added here changes
// both.
bool aguardandoServidor(const QString& s)
{
    return s == QLatin1String("P") || s == QLatin1String("REGISTRADA") || s == QLatin1String("ENVIADA")
           || s == QLatin1String("RECEBIDA");
}

// The coupon as the local database has it before the server is asked. existe separates a missing
// row from a row whose columns are blank.
struct CupomReenvio {
    bool existe = false;
    QString situacao, chave, ignorado;
};

// Fields are read by position, so the order of the SELECT must match the return below. The key is
// trimmed, so a key of blanks counts as no key for ReenviarNFCe.
CupomReenvio lerCupomReenvio(double id)
{
    data::Query q(pdvReenvio());
    q.SQL.Add("SELECT SITUACAO, CHAVE_ACESSO, SITUACAO_CUPOM_IGNORADO FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    q.Open();
    if (q.IsEmpty()) return {};
    return {true, q.Fields(0).AsString(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsString()};
}

}  // namespace

// Asks the server for the state, resolves only if it is still pending, then asks again and applies
// the new state to the coupon. Returns the server's resolve reply, or an empty string when no
// resolve reply arrived. Failures other than an abort are logged and handled here, so the caller
// can't learn of them by exception.
QString TF_eDoc_Gerenciador::ResolverNFCe(double id_cupom, const QString& chave_Acesso, ui::ProgressLog* mmFita,
                                     TTipoEnvioNFCe TipoEnvio)
{
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        RegistrarLogNFCe(t, mmFita, id_cupom, cor, negrito);
    };
    const QString doc = TipoEnvio == TTipoEnvioNFCe::teNFCE ? QStringLiteral("NFCe") : QStringLiteral("NFe");
    QString resultado;
    log(tracoReenvio());
    log(QStringLiteral("Consultando a ") + doc + QStringLiteral("..."));
    try {
        TRetornoManager r;
        consultarDocumentoManager(chave_Acesso, TipoEnvio, r, id_cupom);
        if (!aguardandoServidor(r.situacao)) {
            log(QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser "
                               "resolvidos!"));
        } else {
            log(QStringLiteral("Resolvendo..."));
            // Pending interface events run before the server call blocks, which lets the line just
            // logged be painted.
            ui::Application::instance().ProcessMessages();
            QString resposta;
            resolverDocumentoManager(chave_Acesso, TipoEnvio, resposta);
            ui::Application::instance().ProcessMessages();
            // Kept before validaException may throw: ReenviarNFCe needs the text of a rejection
            // too, to pass it to TratarRejeicaoManagerNFCe.
            resultado = TF_SAT::ReplaceCaracteres(resposta);
            validaException(resposta);
            TRetornoManager depois;
            // A second consult, because the record read before the resolve no longer tells the
            // coupon's state.
            consultarDocumentoManager(chave_Acesso, TipoEnvio, depois, id_cupom);
            aplicarSituacaoCupom(depois, mmFita, TipoEnvio);
            log(QStringLiteral("   ") + depois.descricaoRetorno);
        }
    } catch (const data::Abort&) {
        // An abort leaves at once, with no log line, no discard and no change to the coupon's
        // state.
        throw;
    } catch (const std::exception& e) {
        const QString m = mensagemReenvio(e);
        log(QStringLiteral("   ") + m, ui::clRed, true);
        // Set on each failure, to false as well as true, so it reflects the latest failure only.
        exceptionStandBy = m.contains(QLatin1String("EspdManNFCeStandByException"), Qt::CaseInsensitive);
        // Without the server's handle, in contingency or stand-by there is nothing to take off it.
        const bool semDescarte = m.contains(QLatin1String("EspdManNFCeHandleNotFoundException"))
                                 || m.contains(QLatin1String("O ManagerEdoc está em modo de contingência"))
                                 || m.contains(QLatin1String("EspdManNFCeStandByException"));
        if (!semDescarte) {
            try {
                DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
            } catch (const data::Abort&) {
                throw;
            } catch (const std::exception& d) {
                // A failed discard is only logged, so the coupon's state is still set below.
                log(QStringLiteral("   ") + mensagemReenvio(d), ui::clRed, true);
            }
        }
        setarCupomDigitacao(id_cupom);
    }
    log(tracoReenvio());
    return resultado;
}

// Ends the offline retries when the reply holds one of two texts. Both sides are compared in upper
// case, so the exception name matches however the server writes it. Any other reply, an empty one
// included, changes nothing, and the condition on the flag makes a repeated call harmless.
void TF_eDoc_Gerenciador::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    const QString r = retorno.toUpper();
    if (!r.contains(QLatin1String("DATA-HORA DE EMISSAO ATRASADA"))
        && !r.contains(QStringLiteral("EspdManNFCeStandByException").toUpper()))
        return;
    data::Query q(pdvReenvio());
    q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 0 WHERE ID_CUPOM = :id_cupom "
              "AND RESOLVER_CONTINGENCIA_OFFLINE = 1");
    q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(idCupom);
    q.ExecSQL();
}

// The server's state decides the path: authorised or cancelled is copied to the local coupon,
// pending is resolved, any other state is only reported, and an unknown coupon is sent. Without a
// local row or an access key it returns false before asking the server.
bool TF_eDoc_Gerenciador::ReenviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    auto log = [&](const QString& t) { RegistrarLogNFCe(t, mmFita, idCupom); };
    const CupomReenvio cupom = lerCupomReenvio(idCupom);
    if (!cupom.existe || cupom.chave.isEmpty()) return false;

    TRetornoManager r;
    consultarDocumentoManager(cupom.chave, TipoEnvio, r, idCupom);
    const QString s = r.situacao;
    if (s == QLatin1String("A")) {
        // When both sides already agree nothing is written, and the result is still true.
        if (cupom.situacao != QLatin1String("A")) {
            log(QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no "
                               "sistema."));
            setarCupomAutorizado(idCupom, r);
            log(QStringLiteral("Atualização realizada!"));
            log(r.descricaoRetorno);
        }
        return true;
    }
    if (s == QLatin1String("C")) {
        log(QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no "
                           "sistema."));
        if (cupom.situacao != QLatin1String("C")) {
            // The server's cancellation date; the database's now when it gave none.
            QDateTime quando;
            for (const char* f : {"dd/MM/yyyy hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss"}) {
                // The first 19 characters hold the date and time to the second in each of the
                // three formats. For example "2024-03-05T10:20:30-03:00" is cut to
                // "2024-03-05T10:20:30", fails the first format and matches the second; the offset
                // is dropped.
                quando = QDateTime::fromString(r.dataCancelamento.trimmed().left(19), QString::fromLatin1(f));
                if (quando.isValid()) break;
            }
            if (!quando.isValid()) quando = fDataServidor();
            registrarCancelamentoCupom(quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                       QStringLiteral("Cancelamento da NFCe"), UserName, idCupom, pdvReenvio());
            log(QStringLiteral("Atualização realizada!"));
            log(r.descricaoRetorno);
        }
        // The local record now agrees with the server, but a cancelled coupon does not count as
        // sent.
        return false;
    }
    if (aguardandoServidor(s)) {
        const QString resolvido = ResolverNFCe(idCupom, cupom.chave, mmFita, TipoEnvio);
        // Only a pending document carries the retry flag to clear; an empty reply leaves it alone.
        if (docPendente == 1) TratarRejeicaoManagerNFCe(resolvido, idCupom);
        TRetornoManager depois;
        // ResolverNFCe swallows its own failures, so the result rests on a fresh consult and not
        // on its return value.
        consultarDocumentoManager(cupom.chave, TipoEnvio, depois, idCupom);
        aplicarSituacaoCupom(depois, mmFita, TipoEnvio);
        return depois.situacao == QLatin1String("A");
    }
    // The server has the coupon in some other state, such as a rejection. It is not sent again
    // from here: the description is logged and its text decides the result.
    if (!s.isEmpty()) {
        TRetornoManager depois;
        consultarDocumentoManager(cupom.chave, TipoEnvio, depois, idCupom);
        log(depois.descricaoRetorno);
        return !validaExceptionSemRetornarExcecao(depois.descricaoRetorno);
    }
    // The server does not know the coupon.
    if (cupom.situacao == QLatin1String("P")) setarCupomDigitacao(idCupom);
    // The test uses the values read at the start, before any update made in this call. Such a
    // coupon is closed as not transmitted instead of being sent.
    if (cupom.ignorado == QLatin1String("N") && cupom.situacao == QLatin1String("I")) {
        setarCupomNaoTransmitido(idCupom);
        log(QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"));
        return false;
    }
    return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

void TF_eDoc_Gerenciador::PreviewNFCe(const QString& chave_acesso, ui::ProgressLog* mmFita)
{
    // Only the key is known here, so the log lines carry coupon id 0.
    RegistrarLogNFCe(tracoReenvio(), mmFita, 0);
    RegistrarLogNFCe(QStringLiteral("  Gerando PDF..."), mmFita, 0);
    // The NF-e print path fetches the coupon's PDF into the temporary folder and opens it.
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::TeNFE, QStringLiteral("I"));
    RegistrarLogNFCe(tracoReenvio(), mmFita, 0);
}

// Fetches the XML, writes it to the temporary folder under the key's name and returns the path. An
// empty result means the key was blank or the server gave no XML; a malformed key or a file that
// can't be opened throws.
QString TF_eDoc_Gerenciador::RecuperarXMLNFCe(const QString& chave_acesso, ui::ProgressLog* mmFita, double id_Cupom,
                                         TTipoEnvioNFCe TipoEnvio)
{
    const QString chave = chave_acesso.trimmed();
    if (chave.isEmpty()) return {};
    auto log = [&](const QString& t) { RegistrarLogNFCe(t, mmFita, id_Cupom); };
    log(tracoReenvio());
    log(QStringLiteral("Recuperando o xml..."));
    // The key names the file: only a key of letters and digits does.
    static const QRegularExpression soChave(QStringLiteral("^[0-9A-Za-z]+$"));
    if (!soChave.match(chave).hasMatch()) throw data::DataError(QStringLiteral("Chave de acesso inválida: ") + chave);
    QString xml;
    buscarXmlDocumentoManager(chave, TipoEnvio, xml);
    QString arquivo;
    // A reply that is no XML (the server found no authorised document) is nothing to keep.
    if (!xml.trimmed().isEmpty() && xml.trimmed().startsWith(QLatin1Char('<'))) {
        arquivo = QDir(GetNomeDiretorioTemp()).filePath(chave + QStringLiteral(".xml"));
        // Truncate replaces the file of an earlier recovery of the same key, so no tail of a
        // longer old text remains.
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml.toUtf8()) < 0)
            throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
        f.close();
        log(QStringLiteral("   Arquivo xml gerado em: ") + arquivo);
        // The answer only decides whether the file is opened; the path is returned either way.
        if (ui::MessageDlg(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº %1?").arg(id_Cupom),
                           ui::MsgDlgType::Confirmation, ui::mbYesNo)
            == ui::mrYes)
            U_NORVA::AbreArquivo(arquivo);
    } else {
        log(QStringLiteral("  Não foi possível recuperar o xml."));
    }
    log(tracoReenvio());
    return arquivo;
}

}  // namespace edoc_manager
