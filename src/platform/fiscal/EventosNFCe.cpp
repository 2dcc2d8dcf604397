// The cancellation, situation query and service status of a consumer note (model 65): the
// NF-e's event and queries, run by an NF-e engine that carries this component's settings and reaches the
// consumer-note services.

#include "platform/fiscal/ComponenteFiscal.h"

namespace platform::fiscal {

TspdNFCe::TspdNFCe() = default;
TspdNFCe::~TspdNFCe() = default;

TspdNFe& TspdNFCe::motor()
{
    if (!motor_) {
        motor_ = std::make_unique<TspdNFe>();
        motor_->prefixoServicos_ = QStringLiteral("NFCe/");
    }
    TspdNFe& m = *motor_;
    m.AtualizarArquivoServidores = AtualizarArquivoServidores;
    m.CNPJ = CNPJ;
    m.UF = UF;
    m.CaminhoCertificado = CaminhoCertificado;
    m.SenhaCertificado = SenhaCertificado;
    m.DiretorioTemplates = DiretorioTemplates;
    m.DiretorioXml = DiretorioXml;
    m.CaBundle = CaBundle;
    m.TempoLimiteConexaoMs = TempoLimiteConexaoMs;
    m.TempoLimiteMs = TempoLimiteMs;
    m.TempoLimiteRespostaMs = TempoLimiteRespostaMs;
    m.ArquivoServidores = ArquivoServidores;
    m.SetModoOperacao(ModoOperacao());
    m.SetAmbiente(Ambiente());
    return m;
}

QString TspdNFCe::CancelarNF(const QString& aNotaID, const QString& aNumProtocolo, const QString& aIdLote,
                             const QString& aFusoHorario, int aSequenciaEvento, const QString& aDataHoraEvento,
                             const QString& aJustificativa)
{
    if (aNotaID.trimmed().mid(20, 2) != QLatin1String("65"))
        throw EFiscal(QStringLiteral("A chave \"%1\" não é de uma NFC-e.").arg(aNotaID));
    return motor().CancelarNFeEvento(aNotaID, aNumProtocolo, aIdLote, aFusoHorario, aSequenciaEvento, aDataHoraEvento,
                                     aJustificativa);
}

QString TspdNFCe::ConsultarNF(const QString& aNotaID) { return motor().ConsultarNF(aNotaID); }

QString TspdNFCe::StatusDoServico() { return motor().StatusDoServico(); }

}  // namespace platform::fiscal
