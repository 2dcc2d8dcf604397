#pragma once
// What the two correction-letter lists share: the note's header, the grid of its letters,
// the send of a new letter as the note's next 110110 event with its recording, the e-mail
// of a letter's XML to the note's recipient and the buttons. The twin of the company's mode
// (components inside the process or the document server) supplies the exchanges.

#include "edoc_control/U_ControleTipoDocumento.h"

#include "framework/C_EntryGrid5.h"

#include "platform/data/Query.h"
#include "platform/ui/Color.h"
#include "platform/ui/DataControls.h"

#include <QMap>

namespace edoc_control {

class TF_CartaCorrecaoEletronicaDetalhe;

// The correction text as the event carries it: ç and Ç become c and C, a carriage return
// two blanks, letters, digits, blanks and the layout's symbols stay, anything else goes.
QString removeCaracteresEnter(const QString& Texto);

// The layout's limits of a letter.
constexpr int TamanhoMinimoCorrecao = 15;
constexpr int TamanhoMaximoCorrecao = 1000;
constexpr int MaximoCartasPorNota = 20;

// What an exchange with the authority (or the server) told of the event sent.
struct TRetornoCCe {
    bool autorizada = false;
    QString status;         // the status code of the reply ("135", "573" ...)
    QString protocolo;
    QString motivo;         // the reply's motive
    QString xml;            // the event file, when the twin has one
};

class TF_CartaCorrecaoEletronicaLista : public framework::TF_EntryGrid5, public IImplementsCCe {
    Q_OBJECT
public:
    TF_CartaCorrecaoEletronicaLista(QObject* owner, const QString& name);
    ~TF_CartaCorrecaoEletronicaLista() override;

    // IImplementsCCe
    void gerenciarCCE(std::int32_t id_nota_fiscal, std::int16_t& qtdeCCe) override;
    void enviarCCE(QObject* Sender) override;
    void enviarCCE(double idCTeCCe, QString& vMensagem, bool& vErro) override;
    void EnviarXMLCCeDestinatario(bool reenviandoEmail) override;
    void SetParametroMensageiro(const QString&) override {}

    // "135" once the last send was registered and recorded; the refusing status otherwise.
    QString getcStat() const { return cStatEnvio_; }
    // Whether the letter's XML reached the recipient's addresses.
    bool getcStatusEmail() const { return emailEnviado_; }

    std::int16_t idEvento = 0;
    platform::data::Query& Q_NFe = Own<platform::data::Query>(QStringLiteral("Q_NFe"));
    platform::data::DataSource& DS_NFe = Own<platform::data::DataSource>(QStringLiteral("DS_NFe"), &Q_NFe);
    platform::data::Query& Q_buscaEvento = Own<platform::data::Query>(QStringLiteral("Q_buscaEvento"));
    platform::data::Query& Q_Parametros = Own<platform::data::Query>(QStringLiteral("Q_Parametros"));
    platform::data::Query& Q_UsuarioPreferencias = Own<platform::data::Query>(QStringLiteral("Q_UsuarioPreferencias"));
    platform::data::Query& Q_DadosEmail = Own<platform::data::Query>(QStringLiteral("Q_DadosEmail"));
    platform::ui::MenuItem* ReenviarEmail1 = nullptr;
    platform::ui::MenuItem* Preview1 = nullptr;
    platform::ui::Label* LabelCodigoEntidade = nullptr;
    platform::ui::Label* LabelDataSaida = nullptr;

    TF_CartaCorrecaoEletronicaDetalhe* dialogo() const { return F_Detalhe; }
    void Atualiza_Tela();
    // A line of the dialog's progress box.
    void exibirLog(const QString& texto, platform::ui::Color cor = platform::ui::clBlack);

protected:
    // The situation of the note at the authority; false and the message when it is not
    // authorised there.
    virtual bool consultarSituacao(const QString& chave, QString& mensagem) = 0;
    struct TEvento {
        QString chave, correcao, dataEvento, orgao, fuso;
        int sequencia = 0;
    };
    virtual TRetornoCCe transmitirEvento(const TEvento& e) = 0;
    // Before the first address (the component writes its work files here).
    virtual void prepararEmail() {}
    virtual void enviarEmailPara(const QString& endereco) = 0;
    virtual void visualizar() = 0;
    virtual void imprimir() = 0;
    virtual void FormShow(QObject* Sender);

    int empresaNota() const;
    QString chaveNota() const;
    QString textoCorrecaoAtual() const;

    TF_CartaCorrecaoEletronicaDetalhe* F_Detalhe = nullptr;
    std::int32_t idNota_ = 0;
    QString cStatEnvio_;
    bool emailEnviado_ = false;

private:
    void B_NovoClick(QObject*);
    void ReenviarClick(QObject*);
    void abreNota();
    void gravaCarta(const TRetornoCCe& r, const QString& textoDigitado, const QDateTime& registro);
    void reabrePosicionado(double idCarta);
    // The lowest sequence a retry may use after a duplicate-event refusal, by note.
    static QMap<std::int32_t, int>& sequenciaMinima();
};

// Installs the factories of the correction-letter lists (by mode) and of the event query.
void InstalaCartasCorrecao();

}  // namespace edoc_control
