// The document-server form's NF-e cancellation: the core's selection check, dialog and loop,
// and per note the invoice packages' booking in one transaction with the server's cancel
// request. Whether the note is cancelled is what the server reports when it is consulted
// afterwards: only then is the booking committed and the note marked C with the server's
// cancellation XML. A refusal rolls the booking back and the note is authorised again; once
// the server cancelled it, a failure of the recording leaves it in processing for the resolve.

#include "edoc_manager/U_eDoc.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

}  // namespace

void TF_eDoc::cancelarFacade()
{
    struct Religa {
        TF_eDoc& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    if (tipoAba() != TipoAba::NFe) {
        indisponivel(tipoAba() == TipoAba::MDFe ? QStringLiteral("Cancelamento de MDFe pelo Manager e-Doc")
                     : tipoAba() == TipoAba::CTe ? QStringLiteral("Cancelamento de CTe pelo Manager e-Doc")
                                                 : QStringLiteral("Cancelamento de NFSe pelo Manager e-Doc"));
        return;
    }
    data::Query& selecionadas = *selecionarNFe();
    try {
        verificaSelecaoCancelamento(selecionadas);
        if (ui::MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::MsgDlgType::Confirmation,
                           ui::mbYesNo) != ui::mrYes)
            return;
        edoc_control::TManagerCancelamento m;
        m.selecao = [this] { return &Q_NFeSelecionada; };
        m.parametrosVendas = [this] { return &Q_ParametrosVendas; };
        m.romaneioOferecido = [this] {
            return TabSheetRomaneio->TabVisible() && PageControl1->ActivePage() == TabSheetRomaneio;
        };
        m.dadosCancelamento = [this](const QString& j, const QString& mo, int r, int rec, int ped, bool c) {
            dadosCancelamento(j, mo, r, rec, ped, c);
        };
        auto* dialogo = ui::CreateForm<edoc_control::TF_eDocCancelamento>(this, std::move(m));
        bool confirmou = false;
        {
            struct Libera {
                TF_eDoc& f;
                edoc_control::TF_eDocCancelamento* d;
                ~Libera()
                {
                    f.dialogoCancelamento = nullptr;
                    d->Free();
                }
            } libera{*this, dialogo};
            dialogoCancelamento = dialogo;
            RichProgresso->Clear();
            justificativaCancelamento.clear();
            confirmouCancelamento = false;
            habilitarBotoes(false, false);
            gerenciaCancelamento(selecionadas);
            if (utilizaSistemaMonitoramento) cancelarMonitoramentoRavex();
            // Releasing the dialog reads as not confirmed.
            confirmou = confirmouCancelamento;
        }
        if (confirmou && TabSheetNFe->TabVisible()) GroupCancelamento->show();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        remarcarSelecionados(selecionadas);
        exibirLog(QStringLiteral(" "), ui::clRed);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc::cancelarNFe(double id_nota_fiscal)
{
    if (!podeCancelarNFe(id_nota_fiscal)) return;
    const QString chave = campo(Q_cancelamento, "CHAVE_ACESSO");
    setarNFeEmProcessamento(id_nota_fiscal);
    mensagemCancelamentoNFe.clear();
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    data::Database& db = *Q_cancelamento.database();
    if (!db.InTransaction()) db.StartTransaction();
    bool cancelada = false;
    try {
        // The booking may replace a blank justification: the server gets the one booked.
        registrarCancelamentoNFe(int(id_nota_fiscal), Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
        QByteArray corpo = campoFormulario("ChaveNota", chave) + '&' + campoFormulario("Justificativa", justificativaCancelamento);
        for (const auto& [nome, coluna] : {std::pair{"CNPJ", "CNPJ"}, std::pair{"Grupo", "EDOC_GRUPO"}}) {
            const QString valor = Q_Parametros.Active() ? campo(Q_Parametros, coluna) : QString();
            if (!valor.isEmpty()) corpo += '&' + campoFormulario(nome, valor);
        }
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"), corpo);
        IdHTTP1.validaException(resposta);
        const TRetornoManager r = validaRetornoCancelamento(resposta, id_nota_fiscal, chave);
        if (r.situacao == QLatin1String("C")) {
            db.Commit();
            cancelada = true;
            idCancelamentoRegistrado = id_nota_fiscal;
            setarSituacaoNFeCancelada(id_nota_fiscal, chave, r.protocoloCancelamento, r.dataCancelamento);
            idCancelamentoRegistrado = 0;
            cancelarFaturamentoSupplierPay(id_nota_fiscal);
        } else {
            db.Rollback();
            restaurarAutorizada(id_nota_fiscal);
        }
        exibirLog(QStringLiteral(" "), ui::clGreen);
        exibirLog(mensagemCancelamentoNFe, ui::clGreen);
        mensagemCancelamentoNFe.clear();
    } catch (const data::Abort&) {
        idCancelamentoRegistrado = 0;
        if (db.InTransaction()) db.Rollback();
        if (!cancelada) restaurarAutorizada(id_nota_fiscal);
        throw;
    } catch (const std::exception& e) {
        idCancelamentoRegistrado = 0;
        if (db.InTransaction()) db.Rollback();
        // Cancelled at the server: the note waits in processing for the resolve to record it.
        if (!cancelada) restaurarAutorizada(id_nota_fiscal);
        falhaCancelamentoNFe(QString::fromUtf8(e.what()));
    }
}

TRetornoManager TF_eDoc::validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso)
{
    mensagemCancelamentoNFe = retorno.section(delimitador(), 2).trimmed();
    TRetornoManager r;
    consultarNFe(chave_acesso, r, id_nota);
    return r;
}

void TF_eDoc::setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                        const QString& numero_protocolo_cancelamento, const QString& data_cancelamento)
{
    QString xml;
    retornaXmlCancelamentoNFe(chave_acesso, xml);
    setarSituacaoNFeCancelada(numero_protocolo_cancelamento, data_cancelamento, xml, id_nota_fiscal);
}

void TF_eDoc::retornaXmlCancelamentoNFe(const QString& chave_acesso, QString& xml)
{
    xml.clear();
    try {
        const QString resposta = IdHTTP1.get(
            QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=")
            + QString::fromLatin1(platform::net::percentEncode(chave_acesso)));
        IdHTTP1.validaException(resposta);
        // The reply opens with nine characters of its own; a text without the closing tag is
        // no cancellation XML and nothing is kept.
        const QString texto = resposta.mid(9);
        const QString fim = QStringLiteral("</procCancNFe>");
        const qsizetype i = texto.indexOf(fim);
        if (i >= 0) xml = texto.left(i + fim.size());
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        xml.clear();
    }
}

}  // namespace edoc_manager
