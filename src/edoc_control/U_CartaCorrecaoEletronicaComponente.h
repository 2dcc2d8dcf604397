#pragma once
// The correction-letter list of a company that works with the fiscal components inside the
// process: the letter goes as an event of the company's NF-e component, its PDF is laid out
// by that component and its XML mailed through the company's mail server.

#include "edoc_control/U_CartaCorrecaoEletronicaLista.h"

#include <memory>

namespace edoc_control {

class TF_CartaCorrecaoEletronicaComponente : public TF_CartaCorrecaoEletronicaLista {
    Q_OBJECT
public:
    explicit TF_CartaCorrecaoEletronicaComponente(QObject* owner = nullptr);
    ~TF_CartaCorrecaoEletronicaComponente() override;

    void SetParametroMensageiro(const QString& vparam) override { v_mensageiro = vparam; }
    QString v_mensageiro;
    // Created for the note's company each time the form is shown.
    std::unique_ptr<platform::fiscal::TspdNFe> spdNFe;
    // The work files of the current letter in the temporary folder: <key>.xml and <key>.pdf.
    QString arquivoXml() const;
    QString arquivoPdf() const;

protected:
    void FormShow(QObject* Sender) override;
    bool consultarSituacao(const QString& chave, QString& mensagem) override;
    TRetornoCCe transmitirEvento(const TEvento& e) override;
    void prepararEmail() override;
    void enviarEmailPara(const QString& endereco) override;
    void visualizar() override;
    void imprimir() override;

private:
    // The current letter's XML written and exported to its PDF.
    void exportaCartaAtual();
};

extern TF_CartaCorrecaoEletronicaComponente* F_CartaCorrecaoEletronicaComponente;

}  // namespace edoc_control
