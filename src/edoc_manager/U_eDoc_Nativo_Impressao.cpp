// "Imprime" and "Preview" of the manager on the NF-e family: the DANFE (DANFCE for an NFC-e)
// of every ticked note that can be printed, through the fiscal component. Failures go to the
// application's error form: the user always learns why nothing came out.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "framework/U_NORVA.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

namespace edoc_manager {
namespace {

const char* const kNenhumSelecionado = "Nenhum Documento Selecionado para ser Impresso!";

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); }

// Authorised, or issued in a contingency form and so printable before its authorisation.
bool imprimivel(data::DataSet& q)
{
    return campo(q, "SITUACAO") == QLatin1String("A") || q.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() != 1;
}

// The buttons off during the action and on again however it ends.
class BotoesDesligados {
public:
    explicit BotoesDesligados(TF_eDoc_Nativo& f) : f_(f) { f_.habilitarBotoes(false, false); }
    ~BotoesDesligados() { f_.habilitarBotoes(true, false); }

private:
    TF_eDoc_Nativo& f_;
};

}  // namespace

void TF_eDoc_Nativo::ligarImpressao()
{
    btnImprime->OnClick = ui::method(this, &TF_eDoc_Nativo::btnImprimeClick);
    btnPreview->OnClick = ui::method(this, &TF_eDoc_Nativo::btnPreviewClick);
}

void TF_eDoc_Nativo::btnImprimeClick(QObject*) { imprimeFacade(); }
void TF_eDoc_Nativo::btnPreviewClick(QObject*) { previewFacade(); }

QString TF_eDoc_Nativo::arquivoDanfe(data::DataSet& q)
{
    // The key names a file of the temporary folder: only its 44 digits are accepted.
    const QString chave = campo(q, "CHAVE_ACESSO");
    static const QRegularExpression digitos44(QStringLiteral("^\\d{44}$"));
    if (!digitos44.match(chave).hasMatch())
        throw std::runtime_error(QStringLiteral("A nota %1 não tem chave de acesso válida.").arg(campo(q, "NUMERO_DOCUMENTO"))
                                     .toStdString());
    return GetNomeDiretorioTemp() + QLatin1Char('/') + chave + QStringLiteral(".pdf");
}

void TF_eDoc_Nativo::imprimeFacade()
{
    if (importada() || tipoAba() != TipoAba::NFe) {
        indisponivel(QStringLiteral("Imprime"));
        return;
    }
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarNFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    QStringList naoImpressos;
    int impressos = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!imprimivel(q)) {
            naoImpressos << campo(q, "NUMERO_DOCUMENTO");
            continue;
        }
        const QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
        if (FIs_NFCe && spdNFCe)
            spdNFCe->ImprimirDanfce(QStringLiteral("1"), xml, FNomeImpressora);
        else
            spdNFe().ImprimirDanfe(QStringLiteral("1"), xml, FNomeImpressora);
        ++impressos;
    }
    if (naoImpressos.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    QString texto = QStringLiteral("Os Documentos ") + naoImpressos.join(QStringLiteral(", ")) +
                    QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    if (impressos > 0) texto += QStringLiteral("\nOS outros Documentos Selecionados foram impressos!");
    ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK);
}

void TF_eDoc_Nativo::previewFacade()
{
    if (importada() || tipoAba() != TipoAba::NFe) {
        indisponivel(QStringLiteral("Preview"));
        return;
    }
    BotoesDesligados botoes(*this);
    data::Query& q = *selecionarNFe();
    if (q.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumSelecionado), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), ui::clBlack);
    QStringList sDanfes;
    bool conferencia = false;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!imprimivel(q)) {
            conferencia = true;
            continue;
        }
        exibirLog(QStringLiteral("Realizando download da NF-e ") + campo(q, "NUMERO_DOCUMENTO") + QStringLiteral(" ..."),
                  ui::clBlack);
        const QString pdf = arquivoDanfe(q);
        const QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString();
        if (FIs_NFCe && spdNFCe)
            spdNFCe->ExportarDanfce(QStringLiteral("1"), xml, pdf, 1,
                                    spdNFCe->DiretorioTemplates + QStringLiteral("Danfce/retrato.rtm"));
        else
            spdNFe().ExportarDanfe(QStringLiteral("1"), xml, 0, pdf, 1, Caminho_RTM);
        sDanfes << pdf;
        ui::application().ProcessMessages();
    }
    if (!sDanfes.isEmpty()) {
        exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::clGreen);
        const QString nome =
            QStringLiteral("Danfe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".pdf");
        U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(sDanfes, nome));
    }
    if (conferencia) indisponivel(QStringLiteral("Relatório de conferência"));
}

}  // namespace edoc_manager
