#pragma once
// The correction-letter list of a company that works through the document-manager server:
// the letter, its e-mail and its PDF or print go through the server.

#include "edoc_control/ClienteManager.h"
#include "edoc_control/U_CartaCorrecaoEletronicaLista.h"

namespace edoc_control {

class TF_CartaCorrecaoEletronica : public TF_CartaCorrecaoEletronicaLista {
    Q_OBJECT
public:
    explicit TF_CartaCorrecaoEletronica(QObject* owner = nullptr);
    ~TF_CartaCorrecaoEletronica() override;

    // The company's server parameters and login, before each request.
    void setarParametrosCookie();
    TClienteManager IdHTTP1;
    QString ServerURL, Delimitador;

protected:
    bool consultarSituacao(const QString& chave, QString& mensagem) override;
    TRetornoCCe transmitirEvento(const TEvento& e) override;
    void enviarEmailPara(const QString& endereco) override;
    void visualizar() override;
    void imprimir() override;
};

extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica;

// The values of a name=value line list, each line "name=value" and the lines joined by CRLF.
// A value with a line break is refused: it would be a line of its own.
QString linhasFormulario(const CamposManager& campos);

}  // namespace edoc_control
