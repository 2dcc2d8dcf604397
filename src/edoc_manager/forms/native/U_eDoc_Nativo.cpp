#include "U_eDoc_Nativo.h"

#include "platform/files/PastaTrabalho.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPrinterInfo>
#include <QSettings>
#include <QVBoxLayout>

namespace edoc_manager {

using edoc_control::TNFe;

TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

namespace {

ui::Label* rotulo(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new ui::Label(parent, QString::fromLatin1(name));
    l->setText(QString::fromUtf8(caption));
    return l;
}

}  // namespace

void InstalaGerenciadorNativo()
{
    edoc_control::TFabricasEdoc f = edoc_control::InstalaFabricasEdoc({});
    f.GerenciadorNativo = &CriarFormGerenciador<TF_eDoc_Nativo, edoc_control::IGerenciadorNativo>;
    edoc_control::InstalaFabricasEdoc(std::move(f));
}

TF_eDoc_Nativo::TF_eDoc_Nativo(QObject* owner) : TF_eDoc_Gerenciador(owner, QStringLiteral("F_eDoc_Nativo"))
{
    usarTransporte(CriarTransporteNativo(*this));
    // The newest manager is the one other forms write into.
    F_eDoc_Nativo = this;
    RegistraGerenciadorBoletos(this, false);

    // The machine's printers, in the status group.
    lblImpressoras = rotulo(GroupBoxEdoc, "lblImpressoras", "Impressoras");
    cmbImpressoras = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("cmbImpressoras"));
    LayoutEdoc->addRow(lblImpressoras, cmbImpressoras);

    // The actions this form carries out itself.
    btnReenvia->OnClick = ui::method(this, &TF_eDoc_Nativo::btnReenviaClick);
    btnExporta->OnClick = ui::method(this, &TF_eDoc_Nativo::btnExportaClick);
    btnObservacaoMDFe->OnClick = ui::method(this, &TF_eDoc_Nativo::btnObservacaoMDFeClick);
    btnInserirCondutor->OnClick = ui::method(this, &TF_eDoc_Nativo::btnInserirCondutorClick);
    ligarImpressao();
    criarControlesFormaEmissao();
    cmbImpressoras->OnChange = ui::method(this, &TF_eDoc_Nativo::cmbImpressorasCloseUp);
    criarPainelComunicacao();
    criarAverbacao();
    criarAbaViagem();
    criarAcoesMenores();
    ligarMarcacaoCTe();
}

TF_eDoc_Nativo::~TF_eDoc_Nativo()
{
    if (F_eDoc_Nativo == this) {
        F_eDoc_Nativo = nullptr;
        RegistraGerenciadorBoletos(nullptr, false);
    }
}

// ---- creation, showing, closing ----

void TF_eDoc_Nativo::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    vParametroDataFaturamento = 0;
    vDataFaturamento.clear();
    vCodigoEmpresa = 0;
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
    TabSheetDFe->SetTabVisible(false);

    const QStringList impressoras = QPrinterInfo::availablePrinterNames();
    QStringList itens = impressoras;
    if (!impressoras.isEmpty()) itens << QString();
    cmbImpressoras->SetItems(itens);

    // Receipt polling, from the NF-e configuration beside the host program; missing keys are
    // written with their defaults.
    QSettings nfe(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("nfeConfig.ini")),
                  QSettings::IniFormat);
    const auto inteiro = [&nfe](const char* chave, const char* padrao) {
        const QString k = QStringLiteral("NFe/") + QString::fromLatin1(chave);
        QString v = nfe.value(k).toString().trimmed();
        if (v.isEmpty()) {
            v = QString::fromLatin1(padrao);
            nfe.setValue(k, v);
        }
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok) throw data::ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v));
        return n;
    };
    FIntervaloConsultaSefaz = inteiro("IntervaloConsulta", "5000");
    FNumeroTentativas = inteiro("NumeroTentativas", "2");
    // The pause before the first receipt query; only a test set-up shortens it.
    if (nfe.contains(QStringLiteral("NFe/PausaEnvio"))) FPausaInicialEnvioMs = std::max(0, nfe.value(QStringLiteral("NFe/PausaEnvio")).toInt());
    nfe.sync();

    try {
        const QSettings edoc(arquivoEdoc(), QSettings::IniFormat);
        FNomeImpressora = edoc.value(QStringLiteral("NFe/Printer")).toString();
    } catch (const platform::files::EArquivo&) {
        // No folder of the user's own: no printer kept, the form still opens.
        FNomeImpressora.clear();
    }
    const QStringList itensCombo = cmbImpressoras->Items();
    const int escolhida = int(itensCombo.lastIndexOf(FNomeImpressora));
    cmbImpressoras->SetItemIndex(itensCombo.isEmpty() ? -1 : escolhida);
}

// ---- the interface ----

// ---- public operations ----

// ---- handlers ----

void TF_eDoc_Nativo::cmbImpressorasCloseUp(QObject*)
{
    FNomeImpressora = cmbImpressoras->Text();
    QSettings edoc(arquivoEdoc(), QSettings::IniFormat);
    edoc.setValue(QStringLiteral("NFe/Printer"), FNomeImpressora);
}

// ---- private ----

void TF_eDoc_Nativo::ambiente(const fiscal::TspdComponente& c)
{
    lblAmbiente->setText(c.Ambiente() == fiscal::TAmbiente::akProducao ? QStringLiteral("Produção")
                                                                       : QStringLiteral("Homologação"));
}

void TF_eDoc_Nativo::modosNFe()
{
    carregarModosNFe();
    comboModo->SetItemIndex(0);
    GroupBoxMotivoContingencia->setVisible(spdNFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
    ambiente(spdNFe_);
}

// The user's printer is a preference of this user: kept in the user's own settings folder,
// not in the temporary folder every user of the machine shares.
QString TF_eDoc_Nativo::arquivoEdoc() { return platform::files::ArquivoPreferencias(QStringLiteral("eDOC.ini")); }

}  // namespace edoc_manager
