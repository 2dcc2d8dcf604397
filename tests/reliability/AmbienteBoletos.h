#pragma once
// The boletos of the authorised note of romaneio 503 (its titles of banks 237 and 104, not yet
// numbered), whose accounts register them with the outside registration service, on the
// database file of a folder. The parent runs the service's fake and points the children at
// it; a child presses "Documentos" on the note in the NF-e manager, as a clerk does.

#include "AmbienteNFe.h"

#include "fakes/plugboleto/FakePlugBoleto.h"

#include <memory>

namespace reliab {

class AmbienteBoletos {
public:
    // The child's mode; its argument "barreira" holds it before its first change of a title
    // (armaBarreira).
    static const char* const kModo;

    AmbienteBoletos();
    ~AmbienteBoletos();
    bool pronto() const { return nfe_.pronto(); }
    const QString& pasta() const { return nfe_.pasta(); }
    fakes::plugboleto::FakePlugBoleto& servico() { return *servico_; }

    // The database back as seeded and a service that holds no boleto, with no hooks.
    void reinicia();

    struct Titulo {
        int seq = 0;
        QString numero, id;
        bool reservado = false;   // still marked as being registered
        int guardados = 0;        // boletos stored for it
        QByteArray pdf;           // the first one
    };
    std::vector<Titulo> titulos() const;
    // An empty text when every title linked here is held by the service under the title's
    // own nosso número and every stored boleto is the service's PDF of it, one a title.
    QString incoerencias() const;
    // The inclusions the service got of that nosso número.
    int inclusoes(const QString& numero) const;

private:
    AmbienteNFe nfe_;
    std::unique_ptr<fakes::plugboleto::FakePlugBoleto> servico_;
};

}  // namespace reliab
